#pragma once
// A show of slides side by side that moves from one to the next by itself every few seconds,
// by its two round buttons or by the arrow keys. The user cannot drag it. It reads in the
// direction of its language: right to left, the first slide is at the right and the slides come
// in from the left.

#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <vector>

#include "controls/animation.h"
#include "engine/timer.h"

namespace ornifel_controls {

// Lays its pages out in a row, one page wide each, and shows the part of the row at a
// fractional page position, from the left or, right to left, from the right. Only the pages in
// view are mapped, and only the page it rests on takes the focus.
class Pager : public Gtk::Container {
 public:
  Pager();
  ~Pager() override;

  double position() const { return position_; }
  void setPosition(double position);
  int pageCount() const { return static_cast<int>(pages_.size()); }
  // Whether page `index` is (partly) in view.
  bool isPageShown(int index) const;
  // The page the position rounds to, whose controls the keyboard can reach (null without pages).
  Gtk::Widget* currentPage() const;

 protected:
  GType child_type_vfunc() const override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_realize() override;
  void on_unrealize() override;
  bool on_focus(Gtk::DirectionType direction) override;
  void on_direction_changed(Gtk::TextDirection previous) override;

 private:
  void layoutPages();

  std::vector<Gtk::Widget*> pages_;
  double position_ = 0;
  Glib::RefPtr<Gdk::Window> window_;
};

// A round button cut in half by the edge of the show: only the half inside is drawn and takes
// presses. Its chevron points away from the show's middle. Its edge is a side of the screen,
// whatever the language: the show decides which button goes where.
class SlideButton : public Gtk::Button {
 public:
  static constexpr int kDiameter = 80;
  enum class Edge { left, right };

  explicit SlideButton(Edge edge);
  Edge edge() const { return edge_; }
  void setEdge(Edge edge);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Edge edge_ = Edge::left;
};

struct SlideShowOptions {
  std::chrono::milliseconds transitionDuration = std::chrono::milliseconds(250);
  std::chrono::milliseconds interval = std::chrono::seconds(10);
};

class SlideShow : public Gtk::Overlay {
 public:
  // Takes the managed `slides`; the show asks for the size of the first one.
  explicit SlideShow(const std::vector<Gtk::Widget*>& slides, SlideShowOptions options = {});
  ~SlideShow() override;

  int slideCount() const { return pager_.pageCount(); }
  // The fractional position while moving between two slides.
  double currentPosition() const { return pager_.position(); }
  int currentSlide() const;

  void animateToNextSlide();
  void animateToPreviousSlide();
  void animateToSlide(int index);
  // Counts the interval anew from now.
  void restartTimer();

  // A button's opacity for how far the show stands from its end: 0 at the end, 1 a slide away.
  static double clampOpacity(double distance);

  // The names screen readers and tooltips give the two buttons. The show itself takes the
  // accessible name of the slide it rests on.
  void setButtonNames(const Glib::ustring& previous, const Glib::ustring& next);

  // Whether Tab stops on the show and on the controls of its slide (a link); not while
  // something covers the show.
  void setTakesFocus(bool takesFocus);
  bool takesFocus() const { return takesFocus_; }

  // How far below the top the focus ring runs: slides that open with a bar of the window's
  // colour keep the ring on their own colours, where one ring colour can stand out.
  void setFocusRingTop(int top) { focusRingTop_ = top; }

  Pager& pager() { return pager_; }
  SlideButton& previousButton() { return previous_; }
  SlideButton& nextButton() { return next_; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus(Gtk::DirectionType direction) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_direction_changed(Gtk::TextDirection previous) override;

 private:
  bool isRightToLeft() const { return get_direction() == Gtk::TEXT_DIR_RTL; }
  // Previous at the start edge, next at the end edge of the reading direction.
  void placeButtons();
  // Focus on a slide that has moved out of view goes back to the show.
  void keepFocusInView();
  void positionChanged(double position);
  void nameAfterCurrentSlide();

  SlideShowOptions options_;
  Pager pager_;
  SlideButton previous_{SlideButton::Edge::left};
  SlideButton next_{SlideButton::Edge::right};
  Tween motion_;
  engine::Timer timer_;
  int namedAfter_ = -1;
  bool takesFocus_ = true;
  int focusRingTop_ = 0;
  std::vector<sigc::connection> nameChanges_;
};

}  // namespace ornifel_controls
