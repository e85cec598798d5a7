#pragma once
// What the slides stand on.

#include <gtkmm.h>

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

}  // namespace setup_app
