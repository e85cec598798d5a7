/*
 * Holds one slide and fills it late: the constructor stores the picture and the texts without
 * packing anything, and build() packs the widgets once, when the slide is first measured, mapped
 * or asked for one of its parts. Rich text is cut into lines by buildSpans(), which makes one
 * widget for each line and keeps its spans beside it in lines_. applyTexts() writes the words into
 * those widgets at the end of build() and again on a locale change, so the widgets must exist
 * before it runs.
 */
#include "app/pages/installation_slides/slide.h"

#include <algorithm>

#include "app/locale.h"
#include "app/pages/installation_slides/code_label.h"
#include "engine/future.h"
#include "wizard/controls/copy_text_dialog.h"
#include "wizard/controls/html_label.h"
#include "wizard/controls/label_direction.h"
#include "wizard/locale_scope.h"
#include "wizard/utils/style_sheet.h"
#include "wizard/utils/url_launcher.h"

namespace setup_app {

namespace {

// The result is parsed as Pango markup, so the words and the address are both escaped: a raw
// ampersand in either would make the parse fail.
Glib::ustring markupOf(const std::vector<SlideSpan>& spans, const AppLocalizations& l10n) {
  Glib::ustring markup;
  for (const SlideSpan& span : spans) {
    const Glib::ustring text = Glib::Markup::escape_text(span.text.resolve(l10n));
    if (span.kind == SlideSpan::Kind::link)
      markup += "<a href=\"" + Glib::Markup::escape_text(span.url) + "\">" + text + "</a>";
    else
      markup += text;
  }
  return markup;
}

const char* styleClass(SlideSpan::Style style) {
  return style == SlideSpan::Style::largeBody ? "slide-body-large" : "slide-body";
}

Gtk::Label* wrappingLabel(const char* styleClassName) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_xalign(0);
  label->set_halign(Gtk::ALIGN_FILL);
  // Small requests: the columns decide the width, the text wraps inside it.
  label->set_width_chars(10);
  // Caps the natural width only: with the fill alignment above, a wider column still stretches the
  // label past 30 characters.
  label->set_max_width_chars(30);
  label->get_style_context()->add_class(styleClassName);
  return label;
}

// Opens a link in the browser; when none can, shows its address to copy. `alive` ends with the
// slide that holds `label`.
engine::Future<void> openLink(std::weak_ptr<int> alive, Gtk::Label* label, std::string url) {
  engine::Future<bool> launched = ornifel_wizard::launchUrl(url);
  const bool opened = co_await launched;
  // The slide may have gone during the wait, and the label with it, so the label must not be
  // touched before this check.
  if (opened || alive.expired()) co_return;
  const AppLocalizations& l10n = appLocalizationsOf(*label);
  ornifel_wizard::CopyTextDialog::present(*label, url,
                                          {.message = l10n.linkNotOpenedMessage(),
                                           .copy = l10n.copyAction(),
                                           .close = l10n.closeAction()});
}

// Space that grows with its siblings, so the texts spread evenly from top to bottom.
Gtk::Widget* spacer() {
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_vexpand(true);
  return space;
}

}  // namespace

void installSlideStyles() { ornifel_wizard::addStyleSheetToScreen("app/pages/installation_slides/slides.css"); }

Slide::Slide(Gtk::Widget* image, SlideText title, SlideText heading, std::optional<SlideText> bodyText,
             std::vector<SlideSpan> spans)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      titleText_(std::move(title)),
      headingText_(std::move(heading)),
      bodyText_(std::move(bodyText)),
      pendingSpans_(std::move(spans)),
      image_(image) {
  installSlideStyles();
  get_style_context()->add_class("slide");
  set_hexpand(true);
  set_vexpand(true);
  // Named after its heading also before it is built: the show takes the name of its slide.
  ornifel_wizard::onLocale(*this, [this](const ornifel_wizard::Locale&) {
    const AppLocalizations& l10n = appLocalizationsOf(*this);
    get_accessible()->set_name(headingText_.resolve(l10n));
    // Before build() there are no widgets to fill; build() applies the texts itself, in the locale
    // of that moment.
    if (built_) applyTexts(l10n);
  });
}

// Once build() has packed the picture it is a child of columns_ and goes with it, so it is deleted
// here only when it was never packed.
Slide::~Slide() {
  // A managed widget that never got a parent would outlive the slide.
  if (!built_) delete image_;
}

void Slide::build() {
  if (built_) return;
  // Set before the packing, so that a measuring call arriving in the middle returns at once
  // instead of packing everything twice.
  built_ = true;

  // A title bar without a back arrow.
  titleBar_.get_style_context()->add_class("slide-title-bar");
  titleBar_.set_size_request(-1, kTitleBarHeight);
  title_.set_xalign(0);
  title_.set_valign(Gtk::ALIGN_CENTER);
  title_.set_margin_start(20);
  title_.set_margin_end(20);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_accessible()->set_role(Atk::ROLE_HEADING);
  titleBar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(titleBar_, Gtk::PACK_SHRINK);

  // Two equal columns: the picture, and the texts spread evenly from top to bottom.
  columns_.set_homogeneous(true);
  image_->set_margin_start(32);
  image_->set_margin_end(32);
  image_->set_margin_top(32);
  image_->set_margin_bottom(32);
  columns_.pack_start(*image_, Gtk::PACK_EXPAND_WIDGET);

  texts_.set_margin_start(16);
  texts_.set_margin_end(48);
  texts_.set_margin_top(24);
  texts_.set_margin_bottom(24);
  heading_.get_style_context()->add_class("slide-heading");
  heading_.set_line_wrap(true);
  heading_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  heading_.set_xalign(0);
  heading_.set_width_chars(8);
  heading_.set_max_width_chars(20);
  heading_.get_accessible()->set_role(Atk::ROLE_HEADING);
  // The spacers share the spare height equally. A slide with a heading and a body has three of
  // them, so 90 spare pixels put 30 above, 30 between and 30 below.
  texts_.pack_start(*spacer(), Gtk::PACK_EXPAND_WIDGET);
  texts_.pack_start(heading_, Gtk::PACK_SHRINK);
  if (!pendingSpans_.empty()) {
    texts_.pack_start(*spacer(), Gtk::PACK_EXPAND_WIDGET);
    spans_.set_spacing(2);
    texts_.pack_start(spans_, Gtk::PACK_SHRINK);
    // The spans move on into lines_, where applyTexts() finds them again for the next locale.
    buildSpans(std::move(pendingSpans_));
    pendingSpans_.clear();
  }
  if (bodyText_) {
    body_ = wrappingLabel("slide-body");
    texts_.pack_start(*spacer(), Gtk::PACK_EXPAND_WIDGET);
    texts_.pack_start(*body_, Gtk::PACK_SHRINK);
  }
  texts_.pack_start(*spacer(), Gtk::PACK_EXPAND_WIDGET);
  columns_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(columns_, Gtk::PACK_EXPAND_WIDGET);
  applyTexts(appLocalizationsOf(*this));
  // Only the two children are shown; whether the slide itself is visible stays with its holder.
  titleBar_.show_all();
  columns_.show_all();
}

// GTK measures through this and the four overrides below. Each one builds first, or the base class
// would answer with the size of an empty box.
Gtk::SizeRequestMode Slide::get_request_mode_vfunc() const {
  buildForMeasure();
  return Gtk::Box::get_request_mode_vfunc();
}

void Slide::get_preferred_width_vfunc(int& minimum, int& natural) const {
  buildForMeasure();
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
}

void Slide::get_preferred_height_vfunc(int& minimum, int& natural) const {
  buildForMeasure();
  Gtk::Box::get_preferred_height_vfunc(minimum, natural);
}

void Slide::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  buildForMeasure();
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void Slide::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  buildForMeasure();
  Gtk::Box::get_preferred_width_for_height_vfunc(height, minimum, natural);
}

// Covers a slide that is mapped without having been measured. The children are packed before the
// base class maps them.
void Slide::on_map() {
  build();
  Gtk::Box::on_map();
}

// One widget per line: a line break ends a line; a line of text and links is one label that
// wraps, a line with commands a row of them.
void Slide::buildSpans(std::vector<SlideSpan> spans) {
  // The first line exists from the start, so back() is valid for the first span. Text, break,
  // break, text gives three lines, the middle one empty: it becomes an empty label and keeps its
  // height.
  lines_.emplace_back();
  for (SlideSpan& span : spans) {
    if (span.kind == SlideSpan::Kind::lineBreak)
      lines_.emplace_back();
    else
      lines_.back().spans.push_back(std::move(span));
  }
  for (Line& line : lines_) {
    const bool hasCode = std::any_of(line.spans.begin(), line.spans.end(),
                                     [](const SlideSpan& s) { return s.kind == SlideSpan::Kind::code; });
    if (!hasCode) {
      // One label has one style class, so the first span decides the size for the whole line.
      const SlideSpan::Style style = line.spans.empty() ? SlideSpan::Style::body : line.spans.front().style;
      auto* label = wrappingLabel(styleClass(style));
      label->signal_activate_link().connect(
          [this, label](const Glib::ustring& uri) {
            engine::unawaited(openLink(alive_, label, uri));
            // True stops the signal here, before GTK's own handler opens the link a second time.
            return true;
          },
          false);
      line.widget = label;
    } else {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      for (const SlideSpan& span : line.spans) {
        // One piece for each span, in the same order: applyTexts() pairs them by index. A command
        // gets its fixed text now, since it is not translated; the other pieces stay empty until
        // then.
        Gtk::Widget* piece = span.kind == SlideSpan::Kind::code
                                 ? static_cast<Gtk::Widget*>(Gtk::make_managed<CodeLabel>(span.text.fixed))
                                 : wrappingLabel(styleClass(span.style));
        piece->set_valign(Gtk::ALIGN_END);
        row->pack_start(*piece, Gtk::PACK_SHRINK);
      }
      line.widget = row;
    }
    spans_.pack_start(*line.widget, Gtk::PACK_SHRINK);
    spanLines_.push_back(line.widget);
  }
}

// The slide is built first, as the index below counts on the spacer and the heading being packed.
// That also means show_all() has already run, so the caller has to show the widget. A second
// widget added this way lands above the first.
void Slide::addBelowHeading(Gtk::Widget& widget) {
  build();
  texts_.pack_start(widget, Gtk::PACK_SHRINK);
  texts_.reorder_child(widget, 2);  // after the spacer above the heading, and the heading
}

void Slide::applyTexts(const AppLocalizations& l10n) {
  title_.set_text(titleText_.resolve(l10n));
  heading_.set_text(headingText_.resolve(l10n));
  // A text that is not translated is not in the UI language: "Oh, no!" reads left to right.
  if (!headingText_.key) ornifel_wizard::LabelDirection::followOwnText(heading_);
  get_accessible()->set_name(heading_.get_text());
  if (body_) body_->set_text(bodyText_->resolve(l10n));
  for (Line& line : lines_) {
    // The widget's type tells the two kinds of line apart: buildSpans() makes a label for a line
    // without commands and a box for one with them.
    if (auto* label = dynamic_cast<Gtk::Label*>(line.widget)) {
      label->set_markup(markupOf(line.spans, l10n));
      ornifel_wizard::nameLinks(*label);
      continue;
    }
    auto pieces = static_cast<Gtk::Box*>(line.widget)->get_children();
    // Children come back in packing order, so piece i shows span i. The cast below holds because
    // buildSpans() made a label for each span that is not a command.
    for (std::size_t i = 0; i < pieces.size() && i < line.spans.size(); ++i) {
      if (line.spans[i].kind != SlideSpan::Kind::code)
        static_cast<Gtk::Label*>(pieces[i])->set_text(line.spans[i].text.resolve(l10n));
    }
  }
}

}  // namespace setup_app
