#include "wizard/controls/icons.h"

#include <gtk/gtk.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "wizard/utils/style_sheet.h"

namespace ornifel_wizard {

SuccessIcon::SuccessIcon() {
  int width = 24, height = 24;
  gtk_icon_size_lookup(GTK_ICON_SIZE_LARGE_TOOLBAR, &width, &height);
  set_size_request(width, height);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  auto style = get_style_context();
  style->add_class(kStyleClass);
  style->add_provider(styleSheet("wizard/controls/icons.css"), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

bool SuccessIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width(), height = get_allocated_height();
  const double size = std::min(width, height);
  // Laid out on a 24 unit grid like a symbolic icon: a circle of radius 10 in the middle.
  const double unit = size / 24.0;
  cr->translate((width - size) / 2, (height - size) / 2);

  // Drawn in a group so the check mark can be cut out, letting the background show through.
  cr->push_group();
  const Gdk::RGBA colour = get_style_context()->get_color(get_state_flags());
  cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
  cr->arc(12 * unit, 12 * unit, 10 * unit, 0, 2 * M_PI);
  cr->fill();
  cr->set_operator(Cairo::OPERATOR_CLEAR);
  cr->set_line_width(2.2 * unit);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->move_to(7.2 * unit, 12.4 * unit);
  cr->line_to(10.4 * unit, 15.6 * unit);
  cr->line_to(16.8 * unit, 9.0 * unit);
  cr->stroke();
  cr->pop_group_to_source();
  cr->paint();
  return true;
}

}  // namespace ornifel_wizard
