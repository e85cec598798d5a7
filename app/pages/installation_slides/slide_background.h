#pragma once
// What the slides stand on.

#include <gtkmm.h>

namespace setup_app {

// The background picture, stretched over the whole area, drawn at the screen's scale (the
// sharper picture on a screen of scale 2). A picture is read when the area takes a new size or
// scale; without one the area stays empty. At the window's usual size the picture has the
// area's own pixels and needs no stretch.
class SlideBackground {
 public:
  static constexpr char kAsset[] = "assets/Ornifel_WSL_bgrd_x1.png";
  static constexpr char kAsset2x[] = "assets/Ornifel_WSL_bgrd_x2.png";

  void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height, int scale);
  // The picture for `scale`, decoded from its file (null when none loads). It is not kept: the
  // stretched copy is all a frame needs, and the area rarely changes size or scale.
  Cairo::RefPtr<Cairo::ImageSurface> pictureFor(int scale);

 private:
  Cairo::RefPtr<Cairo::ImageSurface> load(const char* asset, bool& failed);
  Cairo::RefPtr<Cairo::Surface> stretch(const Cairo::RefPtr<Cairo::Surface>& target, int width, int height,
                                        int scale);

  // A file that did not load is not tried again.
  bool failed_ = false, failed2x_ = false;
  // The picture stretched to the area once, at the screen's scale: every frame paints from it.
  Cairo::RefPtr<Cairo::Surface> stretched_;
  int stretchedFor_[3] = {0, 0, 0};
};

}  // namespace setup_app
