#pragma once
// Small drawn marks shared by the pages.

#include <gtkmm/drawingarea.h>

namespace ornifel_wizard {

// The green mark beside a valid field: a check mark cut out of a filled circle, at the
// theme's large toolbar icon size. Drawn in the colour of its style class "success-mark"
// (#0e8420 unless a look's sheet gives it another), so that a dark look can keep it visible.
class SuccessIcon : public Gtk::DrawingArea {
 public:
  static constexpr const char* kStyleClass = "success-mark";

  SuccessIcon();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace ornifel_wizard
