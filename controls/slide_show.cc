#include "controls/slide_show.h"

#include <algorithm>
#include <cmath>

namespace ornifel_controls {

// ---- Pager ----

Pager::Pager() {
  set_has_window(true);
  set_redraw_on_allocate(false);
}

Pager::~Pager() {
  // When the pager goes as a member of the show, GTK destroys it only after this destructor,
  // and can then no longer reach the pages through forall_vfunc: they would outlive it with a
  // parent that no longer exists. Unparenting releases them (managed pages are destroyed then).
  const auto pages = pages_;
  for (Gtk::Widget* page : pages) page->unparent();
}

void Pager::setPosition(double position) {
  if (position == position_) return;
  position_ = position;
  if (get_realized())
    gtk_widget_queue_allocate(GTK_WIDGET(gobj()));
  else
    layoutPages();
}

bool Pager::isPageShown(int index) const {
  return index >= 0 && index < pageCount() && std::abs(index - position_) < 1.0;
}

Gtk::Widget* Pager::currentPage() const {
  if (pages_.empty()) return nullptr;
  const long index = std::clamp(std::lround(position_), 0L, static_cast<long>(pages_.size()) - 1);
  return pages_[index];
}

// GTK offers the focus to every realized child, and a page once shown stays realized when it
// moves out of view: a link on a covered slide would take the focus.
bool Pager::on_focus(Gtk::DirectionType direction) {
  Gtk::Widget* page = currentPage();
  return page && page->child_focus(direction);
}

void Pager::on_direction_changed(Gtk::TextDirection previous) {
  Gtk::Container::on_direction_changed(previous);
  queue_resize();
}

GType Pager::child_type_vfunc() const { return Gtk::Widget::get_base_type(); }

void Pager::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  // A callback may remove the page it is given.
  const auto pages = pages_;
  for (Gtk::Widget* page : pages) callback(GTK_WIDGET(page->gobj()), data);
}

void Pager::on_add(Gtk::Widget* child) {
  pages_.push_back(child);
  child->set_parent(*this);
  child->set_child_visible(isPageShown(pageCount() - 1));
  queue_resize();
}

void Pager::on_remove(Gtk::Widget* child) {
  auto it = std::find(pages_.begin(), pages_.end(), child);
  if (it == pages_.end()) return;
  const bool first = it == pages_.begin();
  pages_.erase(it);
  child->unparent();
  layoutPages();
  if (first) queue_resize();
}

// The size of the first page: the show is as large as its first slide. Its height is taken at
// the slide's natural width, not at its narrowest: wrapped text measured at the narrowest width
// would ask for a window far taller than the slide ever needs. Its width asks for no more than
// the slide's narrowest: the window's size is fixed, and large text would otherwise widen it
// rather than wrap.
Gtk::SizeRequestMode Pager::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

void Pager::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (!pages_.empty()) pages_.front()->get_preferred_width(minimum, natural);
  natural = minimum;
}

void Pager::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (pages_.empty()) return;
  int minimumWidth = 0, naturalWidth = 0;
  pages_.front()->get_preferred_width(minimumWidth, naturalWidth);
  pages_.front()->get_preferred_height_for_width(naturalWidth, minimum, natural);
}

void Pager::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void Pager::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void Pager::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (window_)
    window_->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(), allocation.get_height());
  layoutPages();
}

void Pager::layoutPages() {
  const Gtk::Allocation own = get_allocation();
  const int width = std::max(own.get_width(), 1), height = std::max(own.get_height(), 1);
  for (int i = 0; i < pageCount(); ++i) {
    Gtk::Widget* page = pages_[i];
    const bool shown = isPageShown(i);
    page->set_child_visible(shown);
    if (!shown || !page->get_visible()) continue;
    // Pages must be measured before they are placed; they are given the pager's whole size.
    int minimum = 0, natural = 0;
    page->get_preferred_width(minimum, natural);
    page->get_preferred_height_for_width(width, minimum, natural);
    // Relative to the pager's own window; rounded so text stays on whole pixels. Right to left,
    // the next page lies to the left.
    const double offset = get_direction() == Gtk::TEXT_DIR_RTL ? position_ - i : i - position_;
    Gtk::Allocation place(static_cast<int>(std::lround(offset * width)), 0, width, height);
    page->size_allocate(place);
  }
}

void Pager::on_realize() {
  set_realized();
  const Gtk::Allocation allocation = get_allocation();
  GdkWindowAttr attributes{};
  attributes.x = allocation.get_x();
  attributes.y = allocation.get_y();
  attributes.width = allocation.get_width();
  attributes.height = allocation.get_height();
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.visual = gtk_widget_get_visual(GTK_WIDGET(gobj()));
  attributes.event_mask = static_cast<int>(get_events()) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK;
  window_ = Gdk::Window::create(get_parent_window(), &attributes, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  set_window(window_);
  register_window(window_);
}

void Pager::on_unrealize() {
  // GTK unregisters and destroys the widget's own window.
  Gtk::Container::on_unrealize();
  window_.reset();
}

// ---- SlideButton ----

SlideButton::SlideButton(Edge edge) {
  // Only the half inside the show exists on screen.
  set_size_request(kDiameter / 2, kDiameter);
  set_valign(Gtk::ALIGN_CENTER);
  // Its edge is a side of the screen: START is the left.
  set_direction(Gtk::TEXT_DIR_LTR);
  setEdge(edge);
  set_relief(Gtk::RELIEF_NONE);
  // The show takes the arrow keys; a button that fades out must not hold the focus.
  set_can_focus(false);
  set_focus_on_click(false);
  get_style_context()->add_class("slide-button");
}

void SlideButton::setEdge(Edge edge) {
  edge_ = edge;
  set_halign(edge == Edge::left ? Gtk::ALIGN_START : Gtk::ALIGN_END);
  queue_draw();
}

bool SlideButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width(), height = get_allocated_height();
  const double radius = std::min(width, height / 2);
  const double centreX = edge_ == Edge::left ? 0 : width;
  const double centreY = height / 2;
  const auto state = get_state_flags();
  const bool pressed = state & Gtk::STATE_FLAG_ACTIVE;
  const bool hovered = state & Gtk::STATE_FLAG_PRELIGHT;

  cr->save();
  cr->arc(centreX, centreY, radius, 0, 2 * M_PI);
  cr->set_source_rgba(0, 0, 0, pressed ? 0.55 : hovered ? 0.45 : 0.3);
  cr->fill();

  // The chevron in the middle of the visible half.
  const double arm = radius * 0.28;
  const double tipX = edge_ == Edge::left ? radius * 0.36 : width - radius * 0.36;
  const double backX = edge_ == Edge::left ? tipX + arm : tipX - arm;
  cr->set_source_rgba(1, 1, 1, 0.95);
  cr->set_line_width(std::max(2.0, radius * 0.08));
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->move_to(backX, centreY - arm * 1.4);
  cr->line_to(tipX, centreY);
  cr->line_to(backX, centreY + arm * 1.4);
  cr->stroke();
  cr->restore();
  return true;
}

// ---- SlideShow ----

SlideShow::SlideShow(const std::vector<Gtk::Widget*>& slides, SlideShowOptions options)
    : options_(options), motion_(*this, kEaseInOut, options.transitionDuration) {
  set_can_focus(true);
  // A series of panels shown one at a time, turned with the arrow keys.
  get_accessible()->set_role(Atk::ROLE_PAGE_TAB_LIST);
  get_style_context()->add_class("slide-show");
  for (Gtk::Widget* slide : slides) {
    pager_.add(*slide);
    slide->show();
    nameChanges_.push_back(slide->get_accessible()->property_accessible_name().signal_changed().connect(
        [this] { nameAfterCurrentSlide(); }));
  }
  add(pager_);
  placeButtons();
  add_overlay(previous_);
  add_overlay(next_);
  pager_.show();
  previous_.show();
  next_.show();
  previous_.signal_clicked().connect([this] { animateToPreviousSlide(); });
  next_.signal_clicked().connect([this] { animateToNextSlide(); });
  // A click on a slide gives the show the focus, so the arrow keys work from there on.
  pager_.signal_button_press_event().connect(
      [this](GdkEventButton*) {
        grab_focus();
        return false;
      },
      false);
  // ATK says nothing when a slide is named the first time: by the time the show is mapped, its
  // slides have their names.
  signal_map().connect([this] { nameAfterCurrentSlide(); });
  motion_.onValue([this](double position) { positionChanged(position); });
  positionChanged(0);
  restartTimer();
}

SlideShow::~SlideShow() {
  timer_.cancel();
  for (auto& connection : nameChanges_) connection.disconnect();
}

// Screen readers name the show after the slide it rests on.
void SlideShow::nameAfterCurrentSlide() {
  namedAfter_ = currentSlide();
  const std::vector<Gtk::Widget*> slides = pager_.get_children();
  if (namedAfter_ >= 0 && namedAfter_ < static_cast<int>(slides.size()))
    get_accessible()->set_name(slides[namedAfter_]->get_accessible()->get_name());
}

int SlideShow::currentSlide() const { return static_cast<int>(std::lround(currentPosition())); }

void SlideShow::animateToNextSlide() {
  if (currentSlide() + 1 < slideCount()) animateToSlide(currentSlide() + 1);
}

void SlideShow::animateToPreviousSlide() {
  if (currentSlide() - 1 >= 0) animateToSlide(currentSlide() - 1);
}

void SlideShow::animateToSlide(int index) {
  restartTimer();
  motion_.animateTo(std::clamp(index, 0, std::max(slideCount() - 1, 0)));
}

void SlideShow::restartTimer() {
  timer_.cancel();
  timer_ = engine::Timer::periodic(options_.interval, [this] { animateToNextSlide(); });
}

double SlideShow::clampOpacity(double distance) { return std::clamp(distance, 0.0, 1.0); }

void SlideShow::setButtonNames(const Glib::ustring& previous, const Glib::ustring& next) {
  previous_.get_accessible()->set_name(previous);
  previous_.set_tooltip_text(previous);
  next_.get_accessible()->set_name(next);
  next_.set_tooltip_text(next);
}

void SlideShow::placeButtons() {
  const bool rtl = isRightToLeft();
  previous_.setEdge(rtl ? SlideButton::Edge::right : SlideButton::Edge::left);
  next_.setEdge(rtl ? SlideButton::Edge::left : SlideButton::Edge::right);
}

void SlideShow::on_direction_changed(Gtk::TextDirection previous) {
  Gtk::Overlay::on_direction_changed(previous);
  placeButtons();
}

void SlideShow::keepFocusInView() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (!focus || focus == this || !focus->is_ancestor(pager_)) return;
  Gtk::Widget* page = pager_.currentPage();
  if (page && (focus == page || focus->is_ancestor(*page))) return;
  if (takesFocus_)
    grab_focus();
  else
    window->unset_focus();
}

void SlideShow::positionChanged(double position) {
  pager_.setPosition(position);
  if (currentSlide() != namedAfter_) nameAfterCurrentSlide();
  const double left = clampOpacity(position);
  const double right = clampOpacity(slideCount() - 1 - position);
  previous_.set_opacity(left);
  next_.set_opacity(right);
  // An invisible button takes no presses.
  previous_.set_sensitive(left > 0);
  next_.set_sensitive(right > 0);
  keepFocusInView();
}

bool SlideShow::on_key_press_event(GdkEventKey* event) {
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers == 0) {
    // Each arrow moves the way it points: right to left, the next slide comes from the left.
    const bool rtl = isRightToLeft();
    switch (event->keyval) {
      case GDK_KEY_Left:
      case GDK_KEY_KP_Left:
        rtl ? animateToNextSlide() : animateToPreviousSlide();
        return true;
      case GDK_KEY_Right:
      case GDK_KEY_KP_Right:
        rtl ? animateToPreviousSlide() : animateToNextSlide();
        return true;
      default:
        break;
    }
  }
  return Gtk::Overlay::on_key_press_event(event);
}

void SlideShow::setTakesFocus(bool takesFocus) {
  takesFocus_ = takesFocus;
  set_can_focus(takesFocus);
}

// One stop for the show (where the arrows turn the slides), then the controls of the slide it
// shows; a focusable container would otherwise keep Tab on itself and never reach them.
bool SlideShow::on_focus(Gtk::DirectionType direction) {
  if (!takesFocus_) return false;
  const bool forward = direction == Gtk::DIR_TAB_FORWARD;
  const bool backward = direction == Gtk::DIR_TAB_BACKWARD;
  if (!forward && !backward) return Gtk::Overlay::on_focus(direction);
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  if (focus == this) return forward && pager_.child_focus(direction);
  if (focus && focus->is_ancestor(*this)) {
    if (pager_.child_focus(direction)) return true;
    if (!backward) return false;
    grab_focus();  // back past the slide's first control: the show itself
    return true;
  }
  // Coming from outside: forwards the show first, backwards the slide's last control first.
  if (backward && pager_.child_focus(direction)) return true;
  grab_focus();
  return true;
}

bool SlideShow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  Gtk::Overlay::on_draw(cr);
  if (has_visible_focus()) {
    // Inside the edges, where the window does not cut the ring off.
    const int top = std::max(2, focusRingTop_);
    get_style_context()->render_focus(cr, 2, top, get_allocated_width() - 4, get_allocated_height() - top - 2);
  }
  return true;
}

}  // namespace ornifel_controls
