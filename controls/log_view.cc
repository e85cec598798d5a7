#include "controls/log_view.h"

#include <glib.h>

#include <cstdio>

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

}  // namespace

LogView::LogView(engine::Stream<std::string> stream, LogViewStyle style, int maxLines)
    : buffer_(Gtk::TextBuffer::create()),
      offScreen_(Gtk::TextBuffer::create()),
      css_(Gtk::CssProvider::create()),
      maxLines_(std::max(maxLines, 1)) {
  get_style_context()->add_class("log-view");
  set_shadow_type(Gtk::SHADOW_NONE);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_can_focus(false);  // the text takes the focus, not an unnamed stop around it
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
  // A user who scrolls up stays where they are until they scroll back to the end.
  get_vadjustment()->signal_value_changed().connect([this] {
    const double value = get_vadjustment()->get_value();
    if (isAtEnd())
      atEnd_ = true;
    else if (value < lastValue_)
      atEnd_ = false;
    lastValue_ = value;
  });

  setStream(std::move(stream));
}

LogView::~LogView() {
  subscription_.cancel();
  flushIdle_.disconnect();
  settle_.disconnect();
  // A widget destroyed by its container has already dropped its tick callbacks.
  if (frameTick_ && gobj()) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), frameTick_);
}

void LogView::on_map() {
  view_.set_buffer(buffer_);
  Gtk::ScrolledWindow::on_map();
  // Shown again: at the end, where the newest lines are.
  scrollToEnd();
}

void LogView::on_unmap() {
  Gtk::ScrolledWindow::on_unmap();
  view_.set_buffer(offScreen_);
}

void LogView::setStream(engine::Stream<std::string> stream) {
  subscription_.cancel();
  subscription_ = stream.listen([this](const std::string& line) { appendLine(line); });
  scrollToEnd();
}

void LogView::appendLine(const std::string& line) {
  pending_ += '\n';
  pending_ += line;
  // Lines that come in one turn of the loop go in with one insertion: the cost stays linear in
  // the text added, not in the text shown.
  if (!flushIdle_.connected())
    flushIdle_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &LogView::flush), Glib::PRIORITY_DEFAULT);
}

bool LogView::flush() {
  if (pending_.empty()) return false;
  const bool wasAtEnd = atEnd_;
  const bool first = buffer_->size() == 0;
  std::string text = displayable(first ? pending_.substr(1) : pending_);
  pending_.clear();
  const bool selecting = buffer_->get_has_selection();
  buffer_->insert(buffer_->end(), text);
  // The cursor rests at the end, unless the user is selecting text to copy.
  if (!selecting) buffer_->place_cursor(buffer_->end());
  trim();
  if (wasAtEnd) scrollToEnd();
  return false;
}

void LogView::trim() {
  const int excess = buffer_->get_line_count() - maxLines_;
  if (excess <= 0) return;
  buffer_->erase(buffer_->begin(), buffer_->get_iter_at_line(excess));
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

// GTK's own scroll lays out only the lines around the end before it moves there. Lines it has
// not laid out yet count as empty, and a view standing at the very end draws every one of them,
// so a batch of a few hundred lines would be laid out in one frame: the exact jump to the end
// waits until the lines have stopped coming for a moment.
void LogView::pinToEnd() {
  atEnd_ = true;
  view_.scroll_to(endMark_, 0, 0, 1.0);
  settle_.disconnect();
  settle_ = Glib::signal_timeout().connect(
      [this] {
        if (atEnd_ && get_mapped()) {
          auto adjustment = get_vadjustment();
          adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        }
        return false;
      },
      kSettleMs);
}

bool LogView::isAtEnd() const {
  auto adjustment = const_cast<LogView*>(this)->get_vadjustment();
  return adjustment->get_value() >= adjustment->get_upper() - adjustment->get_page_size() - 1.0;
}

Glib::ustring LogView::text() const { return buffer_->get_text(true); }

int LogView::lineCount() const { return buffer_->size() == 0 ? 0 : buffer_->get_line_count(); }

}  // namespace ornifel_controls
