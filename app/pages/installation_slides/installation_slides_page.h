#pragma once
// The first page of the setup: slides about the distribution while it unpacks, a status line,
// the installation journal on request, and an error screen when the installation fails. It
// replaces itself with the next page once the server is up and its variant known.

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pages/installation_slides/failure_overlay.h"
#include "app/pages/installation_slides/installation_slides_model.h"
#include "app/pages/installation_slides/slide.h"
#include "controls/animation.h"
#include "controls/log_view.h"
#include "controls/slide_show.h"
#include "controls/spinner.h"
#include "wizard/navigator.h"
#include "wizard/page_life_cycle.h"

namespace setup_app {

// The background picture, stretched over the whole area, drawn at the screen's scale (the
// sharper picture on a screen of scale 2). Each picture is read once; without one the area
// stays empty.
class SlideBackground {
 public:
  static constexpr char kAsset[] = "assets/Ornifel_WSL_bgrd_x1.png";
  static constexpr char kAsset2x[] = "assets/Ornifel_WSL_bgrd_x2.png";

  void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height, int scale);
  // The picture for `scale` (null when none loads).
  Glib::RefPtr<Gdk::Pixbuf> pictureFor(int scale);

 private:
  Glib::RefPtr<Gdk::Pixbuf> load(const char* asset, bool& tried);

  Glib::RefPtr<Gdk::Pixbuf> picture_, picture2x_;
  bool tried_ = false, tried2x_ = false;
  // The picture stretched to the area once, at the screen's scale: every frame paints from it.
  Cairo::RefPtr<Cairo::Surface> stretched_;
  int stretchedFor_[3] = {0, 0, 0};
};

// The journal: a log view in a monospace face on a dark background.
class JournalView : public ornifel_controls::LogView {
 public:
  explicit JournalView(engine::Stream<std::string> journal);
};

// An overlay that covers the slide area from `top` down, and slides up from the bottom edge
// when shown and back down when hidden. Hidden, it is not drawn, but it lives on.
class SlideUpLayer {
 public:
  static constexpr auto kDuration = std::chrono::milliseconds(150);

  SlideUpLayer(Gtk::Overlay& area, Gtk::Widget& content, int top = 0);
  void setShown(bool shown);
  bool isShown() const { return shown_; }
  // 0 hidden, 1 shown; in between while it moves.
  double fraction() const { return motion_.value(); }
  bool isMoving() const { return motion_.isAnimating(); }
  // Where the layer's top edge stands for the area's height: its own height below `top` when
  // hidden, at `top` when shown.
  int offsetFor(int areaHeight) const;
  bool place(Gtk::Widget* widget, Gdk::Rectangle& allocation);

 private:
  Gtk::Overlay& area_;
  Gtk::Widget& content_;
  int top_;
  bool shown_ = false;
  ornifel_controls::Tween motion_;
};

// Drawn without the wizard's page frame.
class InstallationSlidesPage : public Gtk::Box, public ornifel_wizard::PageLifeCycle {
 public:
  // The route's factory: the slides, and the model with the journal, the status monitor and
  // the start-up's news from the service registry.
  static ornifel_wizard::BuiltPage create(const ornifel_wizard::RouteSettings& settings);

  InstallationSlidesPage(std::shared_ptr<InstallationSlidesModel> model, std::vector<Slide*> slides,
                         const std::string& distroName);
  ~InstallationSlidesPage() override;

  InstallationSlidesModel& model() { return *model_; }
  ornifel_controls::SlideShow& slideShow() { return *slideShow_; }
  FailureOverlay& errorScreen() { return errorScreen_; }
  JournalView& journalView() { return journalView_; }
  SlideUpLayer& errorLayer() { return errorLayer_; }
  SlideUpLayer& journalLayer() { return journalLayer_; }
  Gtk::Label& statusMessage() { return message_; }
  ornifel_controls::Spinner& spinner() { return spinner_; }
  Gtk::Stack& statusIndicator() { return indicator_; }
  Gtk::ToggleButton& journalButton() { return journalButton_; }
  Gtk::Widget& slideArea() { return area_; }

 private:
  void update();
  void applyTexts();
  void updateSpinner();
  void replaceThisPage();
  void refresh() override;
  static engine::Future<void> replaceAfterFrame(InstallationSlidesPage& self, ornifel_wizard::AliveToken alive,
                                                std::weak_ptr<InstallationSlidesModel> model);

  std::shared_ptr<InstallationSlidesModel> model_;
  SlideBackground background_;
  Gtk::EventBox area_;  // its own window keeps the layers inside the slide area
  Gtk::Overlay layers_;
  ornifel_controls::SlideShow* slideShow_;
  FailureOverlay errorScreen_;
  JournalView journalView_;
  SlideUpLayer errorLayer_;
  SlideUpLayer journalLayer_;

  Gtk::Box statusLine_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Stack indicator_;
  Gtk::Image errorIcon_;
  ornifel_controls::Spinner spinner_;
  Gtk::DrawingArea ring_;
  Gtk::Label message_;
  Gtk::ToggleButton journalButton_;
  Gtk::Image terminalIcon_;

  sigc::connection modelChanged_;
};

}  // namespace setup_app
