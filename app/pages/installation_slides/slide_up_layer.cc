/*
 * Slides a widget over an area by moving its allocation: setShown() starts the tween, each value
 * queues a new allocation, and place() answers with the offset of that moment.
 */
#include "app/pages/installation_slides/slide_up_layer.h"

#include <algorithm>
#include <cmath>

namespace setup_app {

SlideUpLayer::SlideUpLayer(Gtk::Overlay& area, Gtk::Widget& content, int top)
    : area_(area), content_(content), top_(top), motion_(area, ornifel_controls::kEaseIn, kDuration, 0) {
  // Keeps a show_all() on the area from revealing the hidden layer.
  content_.set_no_show_all(true);
  content_.hide();
  motion_.onValue([this](double fraction) {
    // Hidden and at rest, the layer is not drawn at all.
    content_.set_visible(fraction > 0 || shown_);
    gtk_widget_queue_allocate(GTK_WIDGET(area_.gobj()));
  });
}

void SlideUpLayer::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  if (shown_) content_.show();
  motion_.animateTo(shown_ ? 1 : 0);
}

int SlideUpLayer::offsetFor(int areaHeight) const {
  // For an area of 600 and a top of 48 the layer is 552 high: its edge stands at 600 hidden, 324
  // halfway and 48 shown.
  const int height = std::max(areaHeight - top_, 0);
  return top_ + static_cast<int>(std::lround((1 - motion_.value()) * height));
}

bool SlideUpLayer::place(Gtk::Widget* widget, Gdk::Rectangle& allocation) {
  if (widget != &content_) return false;
  const Gtk::Allocation area = area_.get_allocation();
  const int height = std::max(area.get_height() - top_, 1);
  int minimum = 0, natural = 0;
  content_.get_preferred_width(minimum, natural);
  content_.get_preferred_height_for_width(area.get_width(), minimum, natural);
  allocation = Gdk::Rectangle(0, offsetFor(area.get_height()), area.get_width(), height);
  return true;
}

}  // namespace setup_app
