#pragma once
// Small drawn marks shared by the pages.

#include <gtkmm/drawingarea.h>

namespace ornifel_wizard {

// The green mark beside a valid field: a check mark cut out of a filled circle, at the
// theme's large toolbar icon size.
class SuccessIcon : public Gtk::DrawingArea {
 public:
  // 0xFF0E8420
  static constexpr double kRed = 0x0E / 255.0, kGreen = 0x84 / 255.0, kBlue = 0x20 / 255.0;

  SuccessIcon();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace ornifel_wizard
