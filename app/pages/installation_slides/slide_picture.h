#pragma once
// The picture on the left of a slide.

#include <gtkmm.h>

#include <string>

namespace setup_app {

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

}  // namespace setup_app
