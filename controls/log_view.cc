#include "controls/log_view.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string_view>
#include <utility>

namespace ornifel_controls {

namespace {

// GtkTextBuffer takes valid UTF-8 without NUL only: anything else would be refused whole.
std::string displayable(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0')
      out += "\xE2\x90\x80";  // U+2400, the symbol for NUL
    else
      out += c;
  }
  gchar* valid = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

std::string cssFor(const LogViewStyle& style) {
  std::string css = "textview, textview text {";
  // Pango takes the list as given; CSS wants each name quoted.
  std::string families;
  std::string::size_type start = 0;
  while (start <= style.fontFamily.size()) {
    auto end = style.fontFamily.find(',', start);
    if (end == std::string::npos) end = style.fontFamily.size();
    std::string name = style.fontFamily.substr(start, end - start);
    const auto first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
    if (first != std::string::npos) {
      name = name.substr(first, last - first + 1);
      if (!families.empty()) families += ", ";
      families += name == "monospace" || name == "sans-serif" || name == "serif" ? name : "\"" + name + "\"";
    }
    start = end + 1;
  }
  if (!families.empty()) css += " font-family: " + families + ";";
  if (style.fontSize > 0) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1fpt", style.fontSize);
    css += std::string(" font-size: ") + size + ";";
  }
  css += " }\ntextview text { background-color: " + style.background + "; color: " + style.foreground + "; }\n";
  css += "textview { background-color: " + style.background + "; }\n";
  return css;
}

// Characters of UTF-8 text (what is not a continuation byte).
std::size_t charCount(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

LogView::LogView(engine::Stream<std::string> stream, LogViewStyle style, int maxLines, std::size_t maxChars)
    : buffer_(Gtk::TextBuffer::create()),
      offScreen_(Gtk::TextBuffer::create()),
      css_(Gtk::CssProvider::create()),
      maxLines_(std::max(maxLines, 1)),
      maxChars_(std::max<std::size_t>(maxChars, 2)) {
  get_style_context()->add_class("log-view");
  set_shadow_type(Gtk::SHADOW_NONE);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_can_focus(false);  // the text takes the focus, not an unnamed stop around it
  // A log reads left to right whatever the language around it: its lines are a program's.
  set_direction(Gtk::TEXT_DIR_LTR);
  view_.set_direction(Gtk::TEXT_DIR_LTR);
  view_.set_buffer(offScreen_);
  view_.set_editable(false);
  view_.set_cursor_visible(false);
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_.set_monospace(true);
  view_.set_left_margin(12);
  view_.set_right_margin(12);
  // A margin above only: at the end, the last line sits on the bottom edge.
  view_.set_top_margin(8);
  try {
    css_->load_from_data(cssFor(style));
  } catch (const Glib::Error&) {
    css_->load_from_data("");  // a colour the theme cannot parse: the theme's own look
  }
  view_.get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  add(view_);
  view_.show();

  endMark_ = buffer_->create_mark(buffer_->end(), false);  // stays at the end as lines come
  readMark_ = buffer_->create_mark(buffer_->begin());
  relayoutTag_ = buffer_->create_tag();
  // A scale of 1 changes nothing on screen, but to GTK it is a change of size: a line it is set
  // on is laid out anew.
  relayoutTag_->property_scale() = 1.0;
  // A user who scrolls up stays where they are until they scroll back to the end. Only the
  // user's own input says so: GTK moves the view on its own as it lays lines out and as the
  // oldest lines leave, and that must not stop the view from following.
  const auto userInput = [this](GdkEvent*) {
    lastUserInput_ = g_get_monotonic_time();
    return false;
  };
  for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(&view_), static_cast<Gtk::Widget*>(get_vscrollbar())}) {
    widget->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_MOTION_MASK);
    widget->signal_event().connect(
        [userInput](GdkEvent* event) {
          switch (event->type) {
            case GDK_SCROLL:
            case GDK_BUTTON_PRESS:
            case GDK_MOTION_NOTIFY:
            case GDK_KEY_PRESS:
              return userInput(event);
            default:
              return false;
          }
        },
        false);
  }
  // GTK moves the view on its own too: as it lays out lines it keeps the top line in place,
  // and a view that loses height (the oldest lines leaving, lines laid out anew) is pushed up
  // onto lines not laid out yet. A view that follows goes back to the end in the next frame.
  const auto moved = [this] {
    if (isAtEnd()) {
      atEnd_ = true;
      return;
    }
    if (g_get_monotonic_time() - lastUserInput_ < kUserMoveUs)
      atEnd_ = false;
    else if (atEnd_ && get_mapped())
      followEnd();
    // Only when the place or the height changed: GTK says "changed" also when it has only laid
    // a line out anew, as the relayout does, which would then repeat every frame.
    auto adjustment = get_vadjustment();
    const std::pair<double, double> place{adjustment->get_value(), adjustment->get_upper()};
    if (!atEnd_ && get_mapped() && std::exchange(lastPlace_, place) != place) keepLaidOutSoon();
  };
  get_vadjustment()->signal_value_changed().connect(moved);
  get_vadjustment()->signal_changed().connect(moved);

  setStream(std::move(stream));
}

LogView::~LogView() {
  subscription_.cancel();
  insertTimer_.disconnect();
  disconnectClock();
  // A widget destroyed by its container has already dropped its tick callbacks.
  if (gobj()) {
    if (frameTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), frameTick_);
    if (insertTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), insertTick_);
    if (relayoutTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), relayoutTick_);
  }
}

void LogView::on_map() {
  unschedule();
  view_.set_buffer(buffer_);
  Gtk::ScrolledWindow::on_map();
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()))) {
    frameClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    afterPaint_ = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](LogView* self) {
                                             if (!self->measureFrom_) return;
                                             self->learnCost(self->costShown_, g_get_monotonic_time() - self->measureFrom_,
                                                             self->measuredChars_);
                                             self->measureFrom_ = 0;
                                           }),
                                           this);
    afterLayout_ = g_signal_connect_data(clock, "layout", G_CALLBACK(+[](GdkFrameClock*, LogView* self) {
                                           self->endLayout();
                                         }),
                                         this, nullptr, G_CONNECT_AFTER);
  }
  // Shown again: at the end, where the newest lines are. The scroll is asked for before GTK
  // first lays out the buffer it has just been given, so that it lays out the end first.
  pinToEnd();
  schedule();
}

void LogView::on_unmap() {
  unschedule();
  disconnectClock();
  Gtk::ScrolledWindow::on_unmap();
  view_.set_buffer(offScreen_);
  schedule();
}

void LogView::disconnectClock() {
  measureFrom_ = 0;
  pinAfterLayout_ = false;
  if (!frameClock_) return;
  g_signal_handler_disconnect(frameClock_, afterPaint_);
  g_signal_handler_disconnect(frameClock_, afterLayout_);
  g_object_unref(frameClock_);
  frameClock_ = nullptr;
}

void LogView::setStream(engine::Stream<std::string> stream) {
  subscription_.cancel();
  // A stream's errors are for its owner to report: the view shows the lines, and a second
  // report of the same error would only say it twice.
  subscription_ = stream.listen([this](const std::string& line) { appendLine(line); }, [](std::exception_ptr) {});
  scrollToEnd();
}

void LogView::appendLine(const std::string& line) {
  std::string text = line;
  std::size_t chars = charCount(text) + 1;  // with its line feed
  if (chars > maxChars_) {
    text.resize(maxChars_ - 1);
    chars = charCount(text) + 1;
  }
  pending_.emplace_back(std::move(text), chars);
  pendingChars_ += chars;
  // What the caps would drop from the view at once never gets there: while frames are slow or
  // stopped, the waiting lines are bounded as the view is.
  while (pending_.size() > 1 &&
         (pending_.size() > static_cast<std::size_t>(maxLines_) || pendingChars_ > maxChars_)) {
    pendingChars_ -= pending_.front().second;
    pending_.pop_front();
  }
  schedule();
}

void LogView::schedule() {
  if (pending_.empty()) return;
  if (get_mapped()) {
    if (!insertTick_) insertTick_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &LogView::onInsertFrame, this, nullptr);
  } else if (!insertTimer_.connected()) {
    insertTimer_ = Glib::signal_timeout().connect(
        [this] {
          insertPending();
          return !pending_.empty();
        },
        16);
  }
}

void LogView::unschedule() {
  insertTimer_.disconnect();
  if (insertTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), insertTick_);
  insertTick_ = 0;
}

gboolean LogView::onInsertFrame(GtkWidget*, GdkFrameClock*, gpointer data) {
  auto* self = static_cast<LogView*>(data);
  self->insertPending();
  if (!self->pending_.empty()) return G_SOURCE_CONTINUE;
  self->insertTick_ = 0;
  return G_SOURCE_REMOVE;
}

// One insertion of what fits the frame's budget, by the measured cost of a character: the cost
// of a frame stays bounded however fast the lines come, and the rest waits for the next frame.
void LogView::insertPending() {
  if (pending_.empty()) return;
  const bool shown = get_mapped();
  // Scrolled up, the view takes new lines only as fast as GTK lays them out in the background:
  // a stretch of lines not laid out yet that comes into view (when the lines the user reads
  // leave through the cap) is laid out in one draw, seconds for a flood. What waits stays within
  // the caps, and the view catches up once the user is back at the end.
  if (shown && !atEnd_ && !lastLineLaidOut()) return;
  double& cost = shown ? costShown_ : costOffScreen_;
  const auto budget =
      static_cast<std::size_t>(std::max(1.0, static_cast<double>(shown ? kShownFrameUs : kFrameBudgetUs) / cost));
  std::string text;
  std::size_t taken = 0;
  bool first = buffer_->size() == 0;
  while (!pending_.empty() && (taken == 0 || taken + pending_.front().second <= budget)) {
    if (!first) text += '\n';
    first = false;
    text += pending_.front().first;
    taken += pending_.front().second;
    pendingChars_ -= pending_.front().second;
    pending_.pop_front();
  }
  const gint64 start = g_get_monotonic_time();
  const bool wasAtEnd = atEnd_;
  const bool selecting = buffer_->get_has_selection();
  buffer_->insert(buffer_->end(), displayable(std::move(text)));
  // The cursor rests at the end, unless the user is selecting text to copy.
  if (!selecting) buffer_->place_cursor(buffer_->end());
  trim();
  if (shown) {
    // GTK lays the new lines out in this frame: the cost counts up to the frame's paint.
    measureFrom_ = start;
    measuredChars_ = taken;
    if (wasAtEnd)
      pinToEnd();
    else
      keepLaidOut();
  } else {
    learnCost(costOffScreen_, g_get_monotonic_time() - start, taken);
  }
}

void LogView::learnCost(double& cost, gint64 used, std::size_t chars) {
  const double measured = static_cast<double>(used) / static_cast<double>(std::max<std::size_t>(chars, 1));
  cost = std::clamp(0.7 * cost + 0.3 * measured, 0.0005, 50.0);
}

void LogView::trim() {
  auto cut = buffer_->begin();
  const int excessLines = buffer_->get_line_count() - maxLines_;
  if (excessLines > 0) cut = buffer_->get_iter_at_line(excessLines);
  const int excessChars = buffer_->get_char_count() - static_cast<int>(std::min<std::size_t>(maxChars_, INT_MAX));
  if (excessChars > 0) {
    auto at = buffer_->get_iter_at_offset(excessChars);
    if (!at.starts_line()) at.forward_line();  // whole lines only
    if (at.compare(cut) > 0) cut = at;
  }
  if (cut != buffer_->begin()) buffer_->erase(buffer_->begin(), cut);
}

void LogView::scrollToEnd() {
  if (frameTick_) return;
  frameTick_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &LogView::onFrame, this, nullptr);
}

gboolean LogView::onFrame(GtkWidget*, GdkFrameClock*, gpointer data) {
  auto* self = static_cast<LogView*>(data);
  self->frameTick_ = 0;
  if (self->get_mapped()) self->pinToEnd();
  return G_SOURCE_REMOVE;
}

// Lines that GTK has not laid out yet count as empty, and all of them that fall in the visible
// range are laid out as it draws: a view must never stand on a stretch of them (after a flood
// that is thousands of lines, a frame of hundreds of milliseconds). GTK's scroll to the end
// mark lays out the lines around the end first (when it next lays out changed text: after an
// insertion, or a new buffer), but it can stop short of the end when the heights above have
// just changed, onto exactly such a stretch; so the view is also put at the very end once GTK
// has laid out and allocated it in this frame, before the frame is drawn.
void LogView::pinToEnd() {
  view_.scroll_to(endMark_, 0, 0, 1.0);
  followEnd();
}

// Scrolled up, the view stands where the oldest lines leave and close to where the new ones come
// in, neither laid out yet: a scroll to a place already in view moves nothing, but GTK lays out
// the lines two screens around it first (as it lays out this frame's insertion), so no stretch of
// them touches the visible range when it draws.
void LogView::keepLaidOut(bool changeLine) {
  Gdk::Rectangle visible;
  view_.get_visible_rect(visible);
  Gtk::TextIter middle;
  view_.get_iter_at_location(middle, visible.get_x(), visible.get_y() + visible.get_height() / 2);
  buffer_->move_mark(readMark_, middle);
  if (changeLine) {
    auto line = middle;
    line.set_line_offset(0);
    auto next = line;
    next.forward_char();
    buffer_->apply_tag(relayoutTag_, line, next);
    buffer_->remove_tag(relayoutTag_, line, next);
    gtk_widget_queue_allocate(GTK_WIDGET(view_.gobj()));
  }
  view_.scroll_to(readMark_, 0);
}

// GTK also draws a margin above and below the visible range ahead of scrolling, and as it lays
// out the lines above after a flood, it draws it anew in every frame. Without text coming in,
// nothing asks it to lay out what lies there: changing a line around the middle of the view
// (a tag of no visible effect, on and off) does, and the scroll then covers the margin.
void LogView::keepLaidOutSoon() {
  if (relayoutTick_) return;
  // Not while GTK lays out (it moves the view as it does): in the next frame, before its layout.
  relayoutTick_ = gtk_widget_add_tick_callback(
      GTK_WIDGET(gobj()),
      [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
        auto* self = static_cast<LogView*>(data);
        self->relayoutTick_ = 0;
        if (!self->atEnd_ && self->get_mapped()) self->keepLaidOut(true);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void LogView::followEnd() {
  atEnd_ = true;
  pinAfterLayout_ = true;
  // Allocated in this frame, the view gets its place before it paints.
  gtk_widget_queue_allocate(GTK_WIDGET(view_.gobj()));
}

void LogView::endLayout() {
  if (!std::exchange(pinAfterLayout_, false) || !atEnd_ || !get_mapped()) return;
  auto adjustment = get_vadjustment();
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
}

bool LogView::lastLineLaidOut() const {
  // GTK gives a line it has not laid out yet no height (and lays it out in line order).
  int y = 0, height = 0;
  view_.get_line_yrange(buffer_->end(), y, height);
  return height > 0;
}

bool LogView::isAtEnd() const {
  auto adjustment = const_cast<LogView*>(this)->get_vadjustment();
  return adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size() - 1.0;
}

Glib::ustring LogView::text() const { return buffer_->get_text(true); }

int LogView::lineCount() const { return buffer_->size() == 0 ? 0 : buffer_->get_line_count(); }

}  // namespace ornifel_controls
