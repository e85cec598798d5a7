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
#include "app/pages/installation_slides/journal_view.h"
#include "app/pages/installation_slides/slide.h"
#include "app/pages/installation_slides/slide_background.h"
#include "app/pages/installation_slides/slide_up_layer.h"
#include "controls/slide_show.h"
#include "controls/spinner.h"
#include "wizard/navigator.h"
#include "wizard/page_life_cycle.h"

namespace setup_app {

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
