#pragma once
// A live, read-only view of a stream of text lines, as a terminal shows a log: every line is
// added at the end, and the view follows the end unless the user has scrolled up to read.

#include <gtkmm.h>

#include <string>

#include "engine/stream.h"

namespace ornifel_controls {

struct LogViewStyle {
  // A Pango family list: the first family installed is used.
  std::string fontFamily = "monospace";
  // In points; 0 keeps the theme's size.
  double fontSize = 0;
  // CSS colours.
  std::string background = "#000000";
  std::string foreground = "#e6e6e6";
};

class LogView : public Gtk::ScrolledWindow {
 public:
  // The oldest lines leave the view past this many, so a journal that never ends cannot
  // take all memory (about 100 bytes a line: some 10 MB of text, plus GTK's line data).
  static constexpr int kMaxLines = 100000;

  explicit LogView(engine::Stream<std::string> stream, LogViewStyle style = {}, int maxLines = kMaxLines);
  ~LogView() override;

  // Follows another stream from now on.
  void setStream(engine::Stream<std::string> stream);

  // Jumps to the end once the next frame has been drawn, if the view is still shown then.
  void scrollToEnd();
  // Nothing is left below the visible part.
  bool isAtEnd() const;

  Gtk::TextView& textView() { return view_; }
  // The lines shown; the text view holds it only while the view is on screen.
  Glib::RefPtr<Gtk::TextBuffer> buffer() const { return buffer_; }
  Glib::ustring text() const;
  int lineCount() const;

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void appendLine(const std::string& line);
  bool flush();
  void pinToEnd();
  void trim();
  static gboolean onFrame(GtkWidget* widget, GdkFrameClock* clock, gpointer self);

  Gtk::TextView view_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  // What the text view holds while the view is off screen, so that GTK lays out no lines
  // nobody can see (laying out is by far the largest cost of a line).
  Glib::RefPtr<Gtk::TextBuffer> offScreen_;
  Glib::RefPtr<Gtk::CssProvider> css_;
  int maxLines_;
  engine::Subscription subscription_;
  // Lines that arrived in this turn of the main loop, each after a line feed; inserted at once.
  std::string pending_;
  sigc::connection flushIdle_;
  guint frameTick_ = 0;
  // Whether the view follows the end: it stood there when it last moved, or it was moved there.
  bool atEnd_ = true;
  double lastValue_ = 0;
  Glib::RefPtr<Gtk::TextBuffer::Mark> endMark_;
  // The last jump to the very end, once the lines have stopped coming for this long.
  static constexpr unsigned kSettleMs = 200;
  sigc::connection settle_;
};

}  // namespace ornifel_controls
