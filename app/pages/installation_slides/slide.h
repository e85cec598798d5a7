#pragma once
// The slides of the first page and its error screen: a title bar, a picture on the left and the
// texts on the right. Each text is named by its key in the catalogue and follows the UI locale.

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"

namespace setup_app {

// A catalogue text by its key.
using TextKey = std::string (AppLocalizations::*)() const;

// A text of a slide: from the catalogue, or fixed where it is not translated.
struct SlideText {
  SlideText(TextKey key) : key(key) {}                        // NOLINT: implicit
  SlideText(const char* fixed) : fixed(fixed) {}               // NOLINT: implicit
  SlideText(std::string fixed) : fixed(std::move(fixed)) {}    // NOLINT: implicit
  std::string resolve(const AppLocalizations& l10n) const { return key ? (l10n.*key)() : fixed; }

  TextKey key = nullptr;
  std::string fixed = {};
};

// One piece of a slide's rich text.
struct SlideSpan {
  enum class Kind { text, link, code, lineBreak };
  // The size of the text: the slides' body text, or the theme's large body text.
  enum class Style { body, largeBody };

  static SlideSpan plain(SlideText text, Style style = Style::body) { return {Kind::text, std::move(text), {}, style}; }
  static SlideSpan link(SlideText text, std::string url) { return {Kind::link, std::move(text), std::move(url)}; }
  static SlideSpan code(std::string command) { return {Kind::code, std::move(command), {}, Style::largeBody}; }
  static SlideSpan lineBreak() { return {Kind::lineBreak, std::string(), {}}; }

  Kind kind = Kind::text;
  SlideText text = std::string();
  std::string url = {};
  Style style = Style::body;
};

// A command in a monospace face on the theme's highlight colour, at the bottom of its line.
class CodeLabel : public Gtk::Label {
 public:
  explicit CodeLabel(const Glib::ustring& command);
};

// A picture that keeps its aspect ratio inside the space it is given, drawn at the screen's
// scale: on a screen of scale 2 from its "@2x" twin beside it, when there is one. Read once; a
// picture that cannot be read leaves the space empty (and says so once in the log).
class SlidePicture : public Gtk::DrawingArea {
 public:
  // The file is read when the picture is first drawn (or asked about): a slide out of view
  // costs nothing at start.
  explicit SlidePicture(std::string path);
  bool hasPicture() const { return !readData().empty(); }
  // The size in device pixels of the picture last drawn (0 x 0 before the first draw).
  int renderedWidth() const { return rendered_ ? renderedSize_[0] : 0; }
  int renderedHeight() const { return rendered_ ? renderedSize_[1] : 0; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> render(const std::string& data, int width, int height);
  const std::string& readData() const;
  // The file's bytes for a screen of `scale`: the 2x twin's, read when first needed, or the 1x ones.
  const std::string& dataFor(int scale);

  std::string path_;
  mutable std::string data_;
  mutable bool read_ = false;
  std::string doubleScaleData_;
  bool doubleScaleRead_ = false;
  // Drawn once for the space it has, as a surface at the screen's scale.
  Cairo::RefPtr<Cairo::Surface> rendered_;
  int renderedSize_[2] = {0, 0};    // device pixels
  int renderedFor_[3] = {0, 0, 0};  // logical width, height and scale of `rendered_`
};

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

// The product's WSL page, which the last slide links to.
inline constexpr char kProductPageUrl[] = "https://ornifel.org/wsl";

// The seven slides, each with its picture from the application's assets.
std::vector<Slide*> theSlides();

// Installs the styles of the slides, the error screen and the page (once per screen).
void installSlideStyles();

}  // namespace setup_app
