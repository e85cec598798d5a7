// The splash screen in a real window: when it hands over to the builder's view, how it fades,
// and the default picture (the real asset, a fixture to check the cover scaling, broken files).
#include "app/splash_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/binding.h"
#include "support/main_loop.h"

using namespace setup_app;
using namespace std::chrono_literals;
using testing_support::pumpFor;
using testing_support::runUntil;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kMinimum = 300ms;
constexpr auto kFade = 400ms;  // longer than a stack's default fade

std::filesystem::path sourceAsset() {
  const char* source = g_getenv("ORNIFEL_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / DefaultSplashView::kAsset;
}

// The widget drawn on its own into an image, read back as 0xAARRGGBB; `scale` device pixels per
// logical pixel, as on a screen of that scale.
class Snapshot {
 public:
  explicit Snapshot(Gtk::Widget& widget, int scale = 1)
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width() * scale,
                                             widget.get_allocated_height() * scale)) {
    cairo_surface_set_device_scale(surface_->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface_);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface_->flush();
  }
  // Draws the widget again within `area` only, as a window that keeps the rest does.
  void redraw(Gtk::Widget& widget, const Cairo::RefPtr<const Cairo::Region>& area) {
    auto cr = Cairo::Context::create(surface_);
    for (int i = 0; i < area->get_num_rectangles(); ++i) {
      const auto r = area->get_rectangle(i);
      cr->rectangle(r.x, r.y, r.width, r.height);
    }
    cr->clip();
    gtk_widget_draw(widget.gobj(), cr->cobj());
    surface_->flush();
  }
  // `picture` (of `pictureScale` device pixels a pixel) scaled to cover a view of this size.
  Snapshot(const Cairo::RefPtr<Cairo::ImageSurface>& picture, int width, int height, int scale, int pictureScale)
      : surface_(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width * scale, height * scale)) {
    cairo_surface_set_device_scale(surface_->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface_);
    const double pictureWidth = double(picture->get_width()) / pictureScale;
    const double pictureHeight = double(picture->get_height()) / pictureScale;
    const double cover = std::max(width / pictureWidth, height / pictureHeight);
    const auto snap = [scale](double v) { return std::round(v * scale) / scale; };
    cr->set_operator(Cairo::OPERATOR_SOURCE);
    cr->translate(snap((width - pictureWidth * cover) / 2), snap((height - pictureHeight * cover) / 2));
    cr->scale(cover / pictureScale, cover / pictureScale);
    cr->set_source(picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr->cobj()), CAIRO_EXTEND_PAD);
    cr->paint();
    surface_->flush();
  }
  std::uint32_t at(int x, int y) const {
    return *reinterpret_cast<const std::uint32_t*>(surface_->get_data() + y * surface_->get_stride() + x * 4);
  }
  int width() const { return surface_->get_width(); }
  int height() const { return surface_->get_height(); }

 private:
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
};

// A stand-in for the wizard that reports its destruction.
class Marker : public Gtk::Label {
 public:
  explicit Marker(bool* destroyed) : Gtk::Label("wizard"), destroyed_(destroyed) {}
  ~Marker() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

class SplashScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
  }

  SplashScreenSettings settings() {
    return {.duration = kMinimum, .crossFade = kFade, .builder = [this] {
              ++builderCalls_;
              return ready_;
            }};
  }

  // A fresh window showing a splash screen with the short test timings whose builder gives `ready_`.
  SplashScreen& show(SplashScreenSettings given) {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(480, 340);
    splash_ = Gtk::make_managed<SplashScreen>(std::move(given));
    window_->add(*splash_);
    shownAt_ = Clock::now();
    window_->show_all();
    return *splash_;
  }
  SplashScreen& show() { return show(settings()); }

  static Gtk::Widget* makeWizard() { return Gtk::make_managed<Gtk::Label>("wizard"); }

  std::chrono::milliseconds sinceShown() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shownAt_);
  }

  std::unique_ptr<Gtk::Window> window_;
  SplashScreen* splash_ = nullptr;
  Gtk::Widget* ready_ = nullptr;
  int builderCalls_ = 0;
  Clock::time_point shownAt_;
};

// The builder's view arrives before the minimum time, after it, or never: the splash content stays
// for at least the minimum time, and the fade starts once both the time is up and the view exists.
TEST_F(SplashScreenTest, HandsOverOnlyOnceTheTimeIsUpAndTheViewIsReady) {
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> readyAt;  // none: never
  };
  for (const Case& c : {Case{"ready before the minimum", 60ms}, Case{"ready after the minimum", 600ms},
                        Case{"never ready", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    ready_ = nullptr;
    builderCalls_ = 0;
    auto& splash = show();
    Gtk::Widget* wizard = makeWizard();
    auto makeReady = [&] {
      ready_ = wizard;
      splash.refresh();
    };

    if (c.readyAt && *c.readyAt < kMinimum) {
      pumpFor(*c.readyAt);
      makeReady();
    }
    pumpFor(kMinimum / 2 - sinceShown());
    EXPECT_FALSE(splash.timeIsUp());
    EXPECT_EQ(splash.visibleChild(), &splash.splashContent());
    EXPECT_EQ(builderCalls_, 0) << "nothing asks the builder before the time is up";

    ASSERT_TRUE(runUntil([&] { return splash.timeIsUp(); }, 2s));
    EXPECT_GE(sinceShown(), kMinimum);
    if (c.readyAt && *c.readyAt < kMinimum) {
      EXPECT_EQ(splash.visibleChild(), wizard);
      EXPECT_TRUE(splash.isFading()) << "the fade starts when the minimum time is over";
    } else {
      EXPECT_EQ(builderCalls_, 1);
      EXPECT_EQ(splash.visibleChild(), &splash.splashContent());
      EXPECT_FALSE(splash.isFading());
      // Nothing moves while the builder still gives nothing, however often it is asked.
      splash.refresh();
      pumpFor(c.readyAt ? *c.readyAt - sinceShown() : 400ms);
      EXPECT_EQ(splash.visibleChild(), &splash.splashContent());
      EXPECT_FALSE(splash.isFading());
      if (!c.readyAt) {
        delete wizard;
        continue;
      }
      makeReady();
      EXPECT_EQ(splash.visibleChild(), wizard);
      EXPECT_TRUE(splash.isFading()) << "the fade starts as soon as the view is there";
    }
    // The fade takes the cross-fade time, then the view stands alone.
    const auto fadeStart = Clock::now();
    ASSERT_TRUE(runUntil([&] { return !splash.isFading(); }, 2s));
    EXPECT_GE(Clock::now() - fadeStart, kFade - 20ms);
    EXPECT_EQ(splash.visibleChild(), wizard);
    EXPECT_TRUE(wizard->get_mapped());
    EXPECT_FALSE(splash.splashContent().get_mapped());
  }
}

TEST_F(SplashScreenTest, RebuildsKeepTheSameViewAndReplaceADifferentOne) {
  bool firstDestroyed = false;
  ready_ = Gtk::make_managed<Marker>(&firstDestroyed);
  auto* first = ready_;
  auto& splash = show();
  ASSERT_TRUE(runUntil([&] { return splash.timeIsUp() && !splash.isFading(); }, 2s));
  ASSERT_EQ(splash.visibleChild(), first);

  // The builder gives the view it gave before: nothing moves.
  splash.refresh();
  EXPECT_EQ(splash.visibleChild(), first);
  EXPECT_FALSE(splash.isFading());

  // A new view fades in; the old one is let go once it has faded out.
  auto* second = makeWizard();
  ready_ = second;
  splash.refresh();
  EXPECT_EQ(splash.visibleChild(), second);
  EXPECT_TRUE(splash.isFading());
  EXPECT_FALSE(firstDestroyed) << "the old view is still being faded out";
  ASSERT_TRUE(runUntil([&] { return !splash.isFading(); }, 2s));
  EXPECT_TRUE(firstDestroyed);

  // The builder gives nothing again: the splash content comes back.
  ready_ = nullptr;
  splash.refresh();
  EXPECT_EQ(splash.visibleChild(), &splash.splashContent());
  ASSERT_TRUE(runUntil([&] { return !splash.isFading(); }, 2s));
  EXPECT_TRUE(splash.splashContent().get_mapped());
}

// Taken out of the window, or destroyed, before its time is up: the timer's firing changes nothing.
TEST_F(SplashScreenTest, RemovedBeforeTheTimeIsUpStaysAsItWas) {
  ready_ = makeWizard();
  auto& kept = show();
  pumpFor(kMinimum / 3);
  window_->remove();

  auto& destroyed = show();
  pumpFor(kMinimum / 3);
  window_->remove();
  delete &destroyed;

  pumpFor(kMinimum * 2);
  EXPECT_FALSE(kept.timeIsUp());
  EXPECT_EQ(kept.visibleChild(), &kept.splashContent());
  EXPECT_EQ(builderCalls_, 0);
  const bool adopted = ready_->get_parent();
  delete &kept;
  if (!adopted) delete ready_;
}

// After the splash, what follows stands on the window's background of the look in use: in the
// dark look a page that draws no background of its own is dark, not the splash's near-white.
TEST_F(SplashScreenTest, WhatFollowsTheSplashStandsOnTheLooksBackground) {
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = true;
  ready_ = Gtk::make_managed<Gtk::Box>();
  auto& splash = show();
  ASSERT_TRUE(runUntil([&] { return splash.timeIsUp() && !splash.isFading(); }, 3s));
  pumpFor(50ms);
  Snapshot shot(*window_);
  settings->property_gtk_application_prefer_dark_theme() = false;
  const std::uint32_t pixel = shot.at(shot.width() / 2, shot.height() / 2);
  const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
  EXPECT_LT(red + green + blue, 3 * 0x60) << std::hex << "the middle is " << pixel;
}

TEST_F(SplashScreenTest, BackgroundFillsWhatTheContentLeavesUnpainted) {
  auto given = settings();
  given.splash = Gtk::make_managed<Gtk::Box>();
  given.backgroundColor = 0xFF336699;
  auto& splash = show(std::move(given));
  pumpFor(50ms);
  Snapshot shot(splash);
  ASSERT_GT(shot.width(), 0);
  EXPECT_EQ(shot.at(shot.width() / 2, shot.height() / 2), 0xFF336699u);
  EXPECT_EQ(shot.at(0, 0), 0xFF336699u);
}

class DefaultSplashViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    dir_ = std::filesystem::temp_directory_path() / ("splash_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    window_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  DefaultSplashView& show(DefaultSplashView* view, int width, int height) {
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(width, height);
    window_->add(*view);
    window_->show_all();
    pumpFor(50ms);
    return *view;
  }

  std::filesystem::path dir_;
  std::unique_ptr<Gtk::Window> window_;
};

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The application's animation with garbage in frame `index`'s compressed pixels.
std::vector<std::uint8_t> brokenAt(std::size_t index) {
  auto bytes = readAll(sourceAsset());
  std::string error;
  const auto gif = GifFrames::parse(bytes, error);
  EXPECT_TRUE(gif) << error;
  if (!gif) return {};
  // After the descriptor (no colour table of its own), the code size and the first block's length.
  const std::size_t data = gif->frames()[index].offset + 12;
  for (std::size_t i = data; i < data + bytes[data - 1]; ++i) bytes[i] = 0xFF;
  return bytes;
}

// The asset as the program finds it, through the engine's assets folder.
TEST_F(DefaultSplashViewTest, PlaysTheApplicationAnimationWhileShown) {
  ASSERT_TRUE(std::filesystem::exists(sourceAsset())) << sourceAsset();
  engine::Binding::instance().attach(nullptr, {}, sourceAsset().parent_path().parent_path().string());
  auto& view = show(Gtk::make_managed<DefaultSplashView>(), 480, 340);
  ASSERT_TRUE(view.hasPicture());
  EXPECT_TRUE(view.isAnimated());
  EXPECT_LT(std::filesystem::file_size(sourceAsset()), 300u * 1024);

  ASSERT_TRUE(runUntil([&] { return view.frameIndex() >= 3; }, 2s)) << "the frames move on";

  // Hidden, it stops: nothing ticks for a picture nobody sees.
  view.hide();
  pumpFor(50ms);
  const auto hidden = view.frameIndex();
  pumpFor(300ms);
  EXPECT_EQ(view.frameIndex(), hidden) << "the animation went on while hidden";
}

// A frame that cannot be decoded ends the animation on the frame before it; the view goes on
// showing that one.
TEST_F(DefaultSplashViewTest, StopsOnTheLastGoodFrameOfABrokenAnimation) {
  const auto path = dir_ / "splash.gif";
  const auto bytes = brokenAt(4);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  auto& view = show(Gtk::make_managed<DefaultSplashView>(path.string()), 320, 226);
  ASSERT_TRUE(view.hasPicture());
  for (int i = 0; i < 10; ++i) view.showNextFrame();
  EXPECT_EQ(view.frameIndex(), 3u);
  Snapshot shot(view);
  EXPECT_NE(shot.at(shot.width() / 2, shot.height() / 2), 0xFFFCFCFCu) << "the picture's centre still shows";
  pumpFor(100ms);
  EXPECT_EQ(view.frameIndex(), 3u);
}

// Each frame of the asset changes a small part of the picture: only that part is redrawn, and a
// window that keeps what was drawn before then shows what a whole redraw of the frame shows.
TEST_F(DefaultSplashViewTest, EachFrameRedrawsOnlyWhatItChanges) {
  ASSERT_TRUE(std::filesystem::exists(sourceAsset())) << sourceAsset();
  // Larger than the picture: scaled up, the filter blends each changed pixel into its neighbours.
  auto& view = show(Gtk::make_managed<DefaultSplashView>(sourceAsset().string()), 800, 566);
  ASSERT_TRUE(view.isAnimated());
  const int width = view.get_allocated_width(), height = view.get_allocated_height();
  ASSERT_EQ(width, 800);
  const int scale = view.get_scale_factor();
  Snapshot incremental(view, scale);  // the window, drawn whole once
  const auto sameAsWholeRedraw = [&] {
    // Drawn anew from the frame's picture, not from anything the view keeps: the picture
    // covering the view, centred, as it is placed on screen.
    Snapshot whole(view.picture(), width, height, scale, view.pictureScale());
    // Filtering a part may round a channel the other way than filtering the whole.
    int differing = 0, most = 0;
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x)
        for (int shift : {0, 8, 16, 24})
          if (const int d = std::abs(int((whole.at(x, y) >> shift) & 0xFF) - int((incremental.at(x, y) >> shift) & 0xFF)); d > 2) {
            ++differing;
            most = std::max(most, d);
            break;
          }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from a whole redraw, by up to " << most;
  };
  // Past the end of the first loop: the first frame comes again, and it too redraws only the
  // pixels it changes, not the whole picture.
  int largest = 0, loopStart = 0;
  std::size_t framesALoop = 0;
  for (int frame = 1; frame <= 150; ++frame) {
    view.showNextFrame();
    const auto damage = view.lastDamage();
    incremental.redraw(view, damage);
    int area = 0;
    for (int i = 0; i < damage->get_num_rectangles(); ++i)
      area += damage->get_rectangle(i).width * damage->get_rectangle(i).height;
    largest = std::max(largest, area);
    const bool startsALoop = view.frameIndex() == 0;
    if (startsALoop) {
      ++loopStart;
      if (framesALoop == 0) framesALoop = static_cast<std::size_t>(frame);
    }
    if (frame % 9 == 0 || startsALoop) {
      SCOPED_TRACE(frame);
      EXPECT_TRUE(sameAsWholeRedraw());
    }
  }
  EXPECT_GE(loopStart, 1) << "the animation loops";
  EXPECT_GT(framesALoop, 10u);
  EXPECT_GT(largest, 0);
  // A frame's rectangle covers an eighth of the picture, but only a few of its pixels change.
  EXPECT_LT(largest, width * height / 25) << "a frame redrew " << largest << " of " << width * height << " pixels";
}

// Run on its own by CTest, in a process that has drawn nothing else: the splash screen with the
// application's animation, a few frames on, loads no SVG stack.
TEST_F(DefaultSplashViewTest, NoSvgStackWhileTheSplashShows) {
  if (!g_getenv("ORNIFEL_FRESH_PROCESS")) GTEST_SKIP() << "needs a process that has drawn nothing else";
  ASSERT_TRUE(std::filesystem::exists(sourceAsset())) << sourceAsset();
  SplashScreenSettings settings;
  settings.splash = Gtk::make_managed<DefaultSplashView>(sourceAsset().string());
  auto* screen = Gtk::make_managed<SplashScreen>(std::move(settings));
  window_ = std::make_unique<Gtk::Window>();
  window_->set_default_size(480, 340);
  window_->add(*screen);
  window_->show_all();
  auto& view = dynamic_cast<DefaultSplashView&>(screen->splashContent());
  ASSERT_TRUE(runUntil([&] { return view.frameIndex() >= 2; }, 2s));
  Snapshot shot(*window_, window_->get_scale_factor());
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) EXPECT_EQ(line.find("/librsvg"), std::string::npos) << line;
}

// A 40x20 picture with green side bands, red left half and blue right half, shown in a square:
// covering scales it by 10 and crops the sides, so neither green nor background shows.
TEST_F(DefaultSplashViewTest, ScalesThePictureToCoverItsArea) {
  auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      guint8* p = picture->get_pixels() + y * picture->get_rowstride() + x * 3;
      const bool band = x < 4 || x >= 36;
      p[0] = !band && x < 20 ? 0xFF : 0;
      p[1] = band ? 0xFF : 0;
      p[2] = !band && x >= 20 ? 0xFF : 0;
    }
  }
  const auto path = (dir_ / "fixture.png").string();
  picture->save(path, "png");

  auto& view = show(Gtk::make_managed<DefaultSplashView>(path), 200, 200);
  ASSERT_EQ(view.get_allocated_width(), view.get_allocated_height());
  const int side = view.get_allocated_width();
  Snapshot shot(view);
  for (int y : {1, side / 2, side - 2}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(shot.at(2, y), 0xFFFF0000u);
    EXPECT_EQ(shot.at(side / 2 - 6, y), 0xFFFF0000u);
    EXPECT_EQ(shot.at(side / 2 + 6, y), 0xFF0000FFu);
    EXPECT_EQ(shot.at(side - 3, y), 0xFF0000FFu);
  }
}

// A 200x100 red picture, and beside it its 400x200 "@2x" twin of one-pixel black and white columns.
void writeScaledPair(const std::filesystem::path& path) {
  auto plain = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 200, 100);
  plain->fill(0xFF0000FF);
  plain->save(path.string(), "png");
  auto sharp = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 400, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      guint8* p = sharp->get_pixels() + y * sharp->get_rowstride() + x * 3;
      p[0] = p[1] = p[2] = x % 2 ? 0xFF : 0;
    }
  }
  sharp->save(DefaultSplashView::doubleScalePath(path.string()), "png");
}

TEST(DefaultSplashViewPaths, TheDoubleScaleFileLiesBesideThePicture) {
  EXPECT_EQ(DefaultSplashView::doubleScalePath("/x/assets/splash_animation.gif"), "/x/assets/splash_animation@2x.gif");
  EXPECT_EQ(DefaultSplashView::doubleScalePath("splash.gif"), "splash@2x.gif");
  EXPECT_EQ(DefaultSplashView::doubleScalePath("/x.d/splash"), "/x.d/splash@2x");
}

// Run twice by CTest, at scale 1 and with GDK_SCALE=2. At scale 2 the "@2x" file is drawn pixel for
// pixel: its one-pixel columns stay apart, where the 1x picture scaled up would pair them.
TEST_F(DefaultSplashViewTest, ShowsThePictureMadeForTheScreensScale) {
  const auto path = dir_ / "splash.png";
  writeScaledPair(path);
  auto& view = show(Gtk::make_managed<DefaultSplashView>(path.string()), 200, 100);
  ASSERT_EQ(view.get_allocated_width(), 200);
  ASSERT_EQ(view.get_allocated_height(), 100);
  ASSERT_TRUE(view.hasPicture());
  const int scale = view.get_scale_factor();
  Snapshot shot(view, scale);
  if (scale < 2) {
    EXPECT_EQ(view.pictureScale(), 1);
    EXPECT_EQ(shot.at(100, 50), 0xFFFF0000u);
    return;
  }
  EXPECT_EQ(view.pictureScale(), 2);
  for (int y : {0, 100 * scale / 2, 100 * scale - 1}) {
    for (int x = 0; x < 200 * scale; ++x) {
      ASSERT_EQ(shot.at(x, y), x % 2 ? 0xFFFFFFFFu : 0xFF000000u) << "at " << x << "," << y;
    }
  }
}

// At scale 2, a missing or broken "@2x" file leaves the 1x picture.
TEST_F(DefaultSplashViewTest, FallsBackToThePlainPictureWithoutAGoodDoubleScaleOne) {
  const auto path = dir_ / "splash.png";
  const auto sharp = DefaultSplashView::doubleScalePath(path.string());
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken" : "missing");
    writeScaledPair(path);
    std::filesystem::remove(sharp);
    if (broken) std::ofstream(sharp) << "\x89PNG, or so it says";

    auto& view = show(Gtk::make_managed<DefaultSplashView>(path.string()), 200, 100);
    if (view.get_scale_factor() < 2) GTEST_SKIP() << "needs a screen of scale 2 (GDK_SCALE=2)";
    ASSERT_TRUE(view.hasPicture());
    EXPECT_EQ(view.pictureScale(), 1);
    Snapshot shot(view, view.get_scale_factor());
    EXPECT_EQ(shot.at(shot.width() / 2, shot.height() / 2), 0xFFFF0000u);
  }
}

// Without a loadable picture the view is its background colour, and nothing crashes.
TEST_F(DefaultSplashViewTest, ShowsTheBackgroundWhenThePictureCannotBeLoaded) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> content;  // none: no file at all
  };
  const auto text = [](std::string_view t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
  auto huge = readAll(sourceAsset());
  ASSERT_GT(huge.size(), 10u);
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // a 65535x65535 picture
  for (const Case& c : {Case{"missing", std::nullopt}, Case{"empty", text("")},
                        Case{"not a picture", text("GIF89a, or so it says")}, Case{"a huge GIF", huge},
                        Case{"garbage in the first frame", brokenAt(0)}}) {
    SCOPED_TRACE(c.name);
    const auto path = dir_ / "splash.gif";
    std::filesystem::remove(path);
    if (c.content)
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(c.content->data()), std::streamsize(c.content->size()));

    auto& view = show(Gtk::make_managed<DefaultSplashView>(path.string()), 200, 150);
    EXPECT_FALSE(view.hasPicture());
    EXPECT_FALSE(view.picture());
    EXPECT_FALSE(view.isAnimated());
    Snapshot shot(view);
    EXPECT_EQ(shot.at(shot.width() / 2, shot.height() / 2), 0xFFFCFCFCu);
    EXPECT_EQ(shot.at(0, 0), 0xFFFCFCFCu);
  }
}

}  // namespace
