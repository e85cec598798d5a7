#include "wizard/controls/titled_check_box.h"

#include "wizard/utils/style_sheet.h"

namespace ornifel_wizard {

TitledCheckBox::TitledCheckBox() {
  get_style_context()->add_class("titled-check-box");
  useMarksForScale();
  property_scale_factor().signal_changed().connect([this] { useMarksForScale(); });
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  for (Gtk::Label* line : {&title_, &subtitle_}) {
    line->set_xalign(0);
    line->set_line_wrap(true);
    line->set_max_width_chars(80);
  }
  subtitle_.get_style_context()->add_class("dim-label");
  Pango::AttrList smaller;
  auto scale = Pango::Attribute::create_attr_scale(0.9);
  smaller.insert(scale);
  subtitle_.set_attributes(smaller);
  lines_.pack_start(title_, Gtk::PACK_SHRINK);
  lines_.pack_start(subtitle_, Gtk::PACK_SHRINK);
  lines_.set_margin_start(4);
  add(lines_);
  lines_.show_all();
  subtitle_.set_no_show_all(true);
  signal_toggled().connect([this] {
    if (!settingState_) changedByUser_.emit(get_active());
  });
}

void TitledCheckBox::useMarksForScale() {
  auto marks = styleSheet(get_scale_factor() >= 2 ? "wizard/controls/titled_check_box@2x.css"
                                                  : "wizard/controls/titled_check_box.css");
  if (marks == marks_) return;
  if (marks_) get_style_context()->remove_provider(marks_);
  marks_ = marks;
  get_style_context()->add_provider(marks_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void TitledCheckBox::setTitle(const Glib::ustring& title) {
  title_.set_text(title);
  get_accessible()->set_name(title);
}

void TitledCheckBox::setSubtitle(const Glib::ustring& subtitle) {
  subtitle_.set_text(subtitle);
  subtitle_.set_visible(!subtitle.empty());
  get_accessible()->set_description(subtitle);
}

void TitledCheckBox::setChecked(bool checked) {
  if (get_active() == checked) return;
  settingState_ = true;
  set_active(checked);
  settingState_ = false;
}

}  // namespace ornifel_wizard
