#pragma once
// A slide of the first page (and of its error screen): a title bar, a picture on the left and the
// texts on the right. Each text is named by its key in the catalogue and follows the UI locale.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/pages/installation_slides/slide_span.h"
#include "app/pages/installation_slides/slide_text.h"

namespace setup_app {

// A slide packs and fills its widgets when it is first measured, which the show does only for
// the slide in view (and for its first, whose size it takes), or when one of them is asked for:
// the slides the user has not reached cost nothing before the first frame.
class Slide : public Gtk::Box {
 public:
  // The height of a slide's title bar, which the journal leaves visible.
  static constexpr int kTitleBarHeight = 48;

  // `image` is managed and becomes the slide's.
  Slide(Gtk::Widget* image, SlideText title, SlideText heading, std::optional<SlideText> bodyText = std::nullopt,
        std::vector<SlideSpan> spans = {});
  ~Slide() override;

  bool isBuilt() const { return built_; }
  void build();

  Gtk::Widget& titleBar() { return build(), titleBar_; }
  Gtk::Label& titleLabel() { return build(), title_; }
  Gtk::Label& headingLabel() { return build(), heading_; }
  // Null without a body text.
  Gtk::Label* bodyLabel() { return build(), body_; }
  // The widgets of the rich text, a line each: labels for text and links, CodeLabel for commands.
  const std::vector<Gtk::Widget*>& spanLines() { return build(), spanLines_; }
  Gtk::Widget& image() { return build(), *image_; }
  // Puts `widget` (managed) right below the heading.
  void addBelowHeading(Gtk::Widget& widget);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_map() override;

 private:
  struct Line {
    std::vector<SlideSpan> spans;
    Gtk::Widget* widget = nullptr;
  };
  void buildSpans(std::vector<SlideSpan> spans);
  void applyTexts(const AppLocalizations& l10n);
  // Measuring is where the show first needs a slide.
  void buildForMeasure() const { const_cast<Slide*>(this)->build(); }

  SlideText titleText_;
  SlideText headingText_;
  std::optional<SlideText> bodyText_;
  std::vector<SlideSpan> pendingSpans_;  // until built
  bool built_ = false;
  std::vector<Line> lines_;
  std::vector<Gtk::Widget*> spanLines_;
  // Ends with the slide: a link's answer that comes later finds it gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  Gtk::Box titleBar_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_;
  Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Widget* image_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label heading_;
  Gtk::Box spans_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label* body_ = nullptr;
};

// Installs the styles of the slides, the error screen and the page (once per screen).
void installSlideStyles();

}  // namespace setup_app
