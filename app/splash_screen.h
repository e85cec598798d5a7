#pragma once
// The splash screen of reconfigure mode: an animated picture that stays for a minimum time and
// then cross-fades into whatever its builder gives, once the builder gives something.

#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/gif_frames.h"
#include "controls/frame_sync_hold.h"
#include "engine/timer.h"

namespace setup_app {

// The application's animated picture, scaled to cover the whole area (aspect ratio kept, centred,
// cropped). Without a loadable picture it shows the background colour only. On a screen of scale 2
// or more it shows the "@2x" file beside the picture at device resolution, when that one loads.
// A GIF plays with its own frames and delays; any other picture GdkPixbuf reads shows still.
class DefaultSplashView : public Gtk::DrawingArea {
 public:
  static constexpr char kAsset[] = "assets/splash_animation.gif";

  DefaultSplashView();  // the asset from the engine's assets folder
  explicit DefaultSplashView(const std::string& path, std::uint32_t backgroundColor = 0xFFFCFCFC);

  // "dir/name@2x.ext" for "dir/name.ext".
  static std::string doubleScalePath(const std::string& path);

  bool hasPicture() const { return static_cast<bool>(picture_); }
  bool isAnimated() const { return gif_ && gif_->frames().size() > 1; }
  // Device pixels per logical pixel of the loaded picture: 2 for the "@2x" file, else 1.
  int pictureScale() const { return pictureScale_; }
  // The picture as it shows now, at its own size, on the background colour (null without one).
  Cairo::RefPtr<Cairo::ImageSurface> picture() const { return picture_; }
  // The frame shown now: 0 for a still picture.
  std::size_t frameIndex() const { return gif_ ? gif_->current() : 0; }
  // Moves to the animation's next frame, as its timer does, and redraws only what that changes
  // (the window keeps the rest as it was drawn).
  void showNextFrame();
  // The area, in the view's pixels, that the last frame change asked to redraw (empty before one).
  Cairo::RefPtr<const Cairo::Region> lastDamage() const { return lastDamage_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;
  void on_unmap() override;
  void on_unrealize() override;

 private:
  void load();
  // Shows the picture in `path`; else says why it cannot.
  std::optional<std::string> loadFile(const std::string& path);
  void scheduleNextFrame();
  // The picture's placement: cover the area, centred, on whole device pixels.
  struct Placement {
    double x = 0, y = 0, scale = 1;  // scale: view pixels per picture pixel
  };
  Placement placement() const;
  // The boxes that cover `region`, its rectangles that lie close together joined.
  static std::vector<Cairo::RectangleInt> clustersOf(const Cairo::RefPtr<const Cairo::Region>& region);
  // Paints the picture as placed, within the clip of `cr`.
  void paintPicture(const Cairo::RefPtr<Cairo::Context>& cr) const;
  GifFrames::Canvas canvas() const;
  bool opaque() const { return (backgroundColor_ >> 24) == 0xFF; }
  // The view's area that shows `areas` of the picture (in its own pixels).
  Cairo::RefPtr<Cairo::Region> damageOf(const std::vector<GifRect>& areas) const;

  std::string path_;
  std::uint32_t backgroundColor_;
  int pictureScale_ = 1;
  // The animation, when the picture is one; its frames are drawn one by one into `picture_`.
  std::optional<GifFrames> gif_;
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  // The picture scaled as the view shows it, in a surface like the window's; its size and scale.
  Cairo::RefPtr<Cairo::Surface> scaled_;
  int scaledWidth_ = 0, scaledHeight_ = 0, scaledScale_ = 0;
  Cairo::RefPtr<Cairo::Region> lastDamage_ = Cairo::Region::create();
  std::vector<GifRect> changed_;  // by the last frame, kept to spare an allocation a frame
  sigc::connection frameTimer_;  // runs only while mapped: a hidden splash costs nothing
  // While the animation plays: no round trip to the X server after each of its frames.
  std::optional<ornifel_controls::FrameSyncHold> frameSync_;
};

struct SplashScreenSettings {
  // Shown while the splash lasts; a DefaultSplashView when null. A managed widget becomes the
  // splash screen's.
  Gtk::Widget* splash = nullptr;
  // The minimum time the splash content is shown, counted from when the splash screen is first mapped.
  std::chrono::milliseconds duration = std::chrono::seconds(6);
  std::chrono::milliseconds crossFade = std::chrono::seconds(1);
  // ARGB; fills the whole area behind the splash content until the builder's view replaces it.
  std::uint32_t backgroundColor = 0xFFFCFCFC;
  // What follows the splash, or null while that is not ready. Asked only once the time is up: when
  // the timer fires and at each refresh(). Give managed widgets (Gtk::make_managed): the splash
  // screen owns them, and deletes one once another view (or the splash content) has replaced it.
  // Giving the widget it already shows changes nothing.
  std::function<Gtk::Widget*()> builder;
};

class SplashScreen : public Gtk::EventBox {
 public:
  explicit SplashScreen(SplashScreenSettings settings = {});
  ~SplashScreen() override;

  // Asks the builder again (its inputs changed); before the time is up this only waits for it.
  void refresh();

  bool timeIsUp() const { return timeIsUp_; }
  Gtk::Widget& splashContent() { return *splash_; }
  // The child chosen by the last build: the splash content or the builder's view.
  Gtk::Widget* visibleChild() { return stack_.get_visible_child(); }
  bool isFading() const { return stack_.get_transition_running(); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_map() override;

 private:
  void build();
  void dropRetired();

  SplashScreenSettings settings_;
  Gtk::Stack stack_;
  Gtk::Widget* splash_;
  Gtk::Widget* built_ = nullptr;       // the builder's view in the stack, if any
  std::vector<Gtk::Widget*> retired_;  // earlier builder views, removed once faded out
  engine::Timer timer_;
  bool timerStarted_ = false;
  bool timeIsUp_ = false;
};

}  // namespace setup_app
