#pragma once
// A live, read-only view of a stream of text lines, as a terminal shows a log: every line is
// added at the end, and the view follows the end unless the user has scrolled up to read.

#include <gtkmm.h>

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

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
  // The oldest lines leave the view past this many, or past kMaxChars characters, so a journal
  // that never ends cannot take all memory (about 100 bytes a line: some 10 MB of text, plus
  // GTK's line data), and neither can one of long lines.
  static constexpr int kMaxLines = 100000;
  static constexpr std::size_t kMaxChars = 16 * 1024 * 1024;
  // What a frame may spend adding lines: the rest waits for the next frame. Shown, GTK lays the
  // new lines out and paints them in the same frame, and that counts too.
  static constexpr gint64 kFrameBudgetUs = 4000;
  static constexpr gint64 kShownFrameUs = 12000;

  explicit LogView(engine::Stream<std::string> stream, LogViewStyle style = {}, int maxLines = kMaxLines,
                   std::size_t maxChars = kMaxChars);
  ~LogView() override;

  // Follows another stream from now on.
  void setStream(engine::Stream<std::string> stream);

  // Jumps to the end once the next frame has been drawn, if the view is still shown then.
  void scrollToEnd();
  // Nothing is left below the visible part.
  bool isAtEnd() const;
  bool lastLineLaidOut() const;

  Gtk::TextView& textView() { return view_; }
  // The lines shown; the text view holds it only while the view is on screen.
  Glib::RefPtr<Gtk::TextBuffer> buffer() const { return buffer_; }
  Glib::ustring text() const;
  int lineCount() const;
  // Lines that have arrived and wait for their turn to go in; never more than the caps allow.
  std::size_t pendingLines() const { return pending_.size(); }
  std::size_t pendingChars() const { return pendingChars_; }

 protected:
  void on_map() override;
  void on_unmap() override;

 private:
  void appendLine(const std::string& line);
  void schedule();
  void unschedule();
  void insertPending();
  void pinToEnd();
  void followEnd();
  void keepLaidOut(bool changeLine = false);
  void keepLaidOutSoon();
  void endLayout();
  void learnCost(double& cost, gint64 used, std::size_t chars);
  void disconnectClock();
  void trim();
  static gboolean onFrame(GtkWidget* widget, GdkFrameClock* clock, gpointer self);
  static gboolean onInsertFrame(GtkWidget* widget, GdkFrameClock* clock, gpointer self);

  Gtk::TextView view_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  // What the text view holds while the view is off screen, so that GTK lays out no lines
  // nobody can see (laying out is by far the largest cost of a line).
  Glib::RefPtr<Gtk::TextBuffer> offScreen_;
  Glib::RefPtr<Gtk::CssProvider> css_;
  int maxLines_;
  std::size_t maxChars_;
  engine::Subscription subscription_;
  // Lines that wait for the view, oldest first, with their characters (each with its line feed).
  std::deque<std::pair<std::string, std::size_t>> pending_;
  std::size_t pendingChars_ = 0;
  // Lines go in once a frame while the view is shown, and on a timer at the frame rate while it
  // is not (nothing is laid out then, but the buffer is kept current for when it is shown).
  guint insertTick_ = 0;
  sigc::connection insertTimer_;
  // The measured cost of adding one character, shown and off screen (µs, a moving average).
  double costShown_ = 0.3;
  double costOffScreen_ = 0.01;
  // The frame clock whose layout ends with a following view put at its end, and whose paint
  // ends the measurement of a shown insertion.
  GdkFrameClock* frameClock_ = nullptr;
  gulong afterPaint_ = 0;
  gulong afterLayout_ = 0;
  gint64 measureFrom_ = 0;
  std::size_t measuredChars_ = 0;
  guint frameTick_ = 0;
  // Whether the view follows the end: it stood there when it last moved, or it was moved there.
  bool atEnd_ = true;
  // When the user last scrolled, clicked or pressed a key in the view: a move of the view soon
  // after is theirs.
  gint64 lastUserInput_ = G_MININT64 / 2;
  static constexpr gint64 kUserMoveUs = 500000;
  Glib::RefPtr<Gtk::TextBuffer::Mark> endMark_;
  // In the middle of the view while the user reads back (see keepLaidOut).
  Glib::RefPtr<Gtk::TextBuffer::Mark> readMark_;
  Glib::RefPtr<Gtk::TextBuffer::Tag> relayoutTag_;
  guint relayoutTick_ = 0;
  // The view's place and height when it last moved.
  std::pair<double, double> lastPlace_;
  // The view goes to the very end after this frame's layout (see pinToEnd).
  bool pinAfterLayout_ = false;
};

}  // namespace ornifel_controls
