/*
 * Builds a box with a wrapping title above a scrolled area, where a large face icon stands beside
 * a fixed heading and the failure's details. The constructor does all the work: it lays out the
 * widgets, hands the failure to the details, then registers a locale callback that fills in the
 * title.
 */
#include "app/failure_view.h"

#include "app/locale.h"
#include "wizard/locale_scope.h"

namespace setup_app {

namespace {
constexpr int kSpacing = 24;

// Neither attribute is given a range, so both cover the whole label, whatever text it gets later.
// The scale multiplies the label's own font size: 1.6 makes it 60% larger.
Pango::AttrList boldScaled(double scale) {
  Pango::AttrList attributes;
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  auto size = Pango::Attribute::create_attr_scale(scale);
  attributes.insert(weight);
  attributes.insert(size);
  return attributes;
}
}  // namespace

FailureView::FailureView(const Failure& failure, FailureDetailsSettings settings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), failure_(failure), details_(std::move(settings)) {
  get_style_context()->add_class("failure-view");
  set_hexpand(true);
  set_vexpand(true);

  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.set_max_width_chars(1);  // wraps at the window's width instead of widening it
  title_.get_style_context()->add_class("title-1");
  Pango::AttrList titleAttributes = boldScaled(1.6);
  title_.set_attributes(titleAttributes);
  title_.set_margin_start(kSpacing);
  title_.set_margin_end(kSpacing);
  title_.set_margin_top(kSpacing);
  title_.get_accessible()->set_role(Atk::ROLE_HEADING);
  pack_start(title_, Gtk::PACK_SHRINK);

  face_.set_from_icon_name("face-sick-symbolic", Gtk::ICON_SIZE_DIALOG);
  // An explicit pixel size overrides the dialog icon size given above.
  face_.set_pixel_size(128);
  face_.set_valign(Gtk::ALIGN_START);
  columns_.pack_start(face_, Gtk::PACK_SHRINK);

  heading_.set_xalign(0);
  Pango::AttrList headingAttributes = boldScaled(2.0);
  heading_.set_attributes(headingAttributes);
  // The heading is the same in every language.
  heading_.set_text("Oh, no!");
  heading_.get_accessible()->set_role(Atk::ROLE_HEADING);
  texts_.pack_start(heading_, Gtk::PACK_SHRINK);
  details_.set_hexpand(true);
  texts_.pack_start(details_, Gtk::PACK_SHRINK);
  columns_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
  columns_.set_margin_start(kSpacing);
  columns_.set_margin_end(kSpacing);
  columns_.set_margin_top(kSpacing);
  columns_.set_margin_bottom(kSpacing);

  // Tall details scroll vertically while the title, packed outside the scroller, stays in view.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(columns_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  details_.setFailure(failure_);
  show_all();

  // Only this callback gives the title its text, from the view's own copy of the failure.
  ornifel_wizard::onLocale(*this, [this](const ornifel_wizard::Locale&) {
    title_.set_text(failureTitle(failure_, appLocalizationsOf(*this)));
  });
}

}  // namespace setup_app
