#pragma once
// Standard output and standard error as the main loop writes them: never blocking. A pipe that
// nobody reads must not stop the window, so text is queued and written whenever the descriptor
// takes more; when the queue is full, whole lines are dropped and their number is reported once
// the queue has drained.

#include <gio/gio.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/future.h"

namespace ornifel_logger {

class OutputWriter {
 public:
  static constexpr std::size_t kDefaultCapacity = 1024 * 1024;
  // At exit, how long a descriptor may take nothing before what is left is given up.
  static constexpr std::chrono::milliseconds kExitPatience{500};

  // Makes `fd` non-blocking (a regular file needs no change). The descriptor stays the caller's.
  explicit OutputWriter(int fd, std::size_t capacity = kDefaultCapacity);
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // The one writer of descriptor 1 (and of 2) in the process, made on first use and never
  // destroyed. What they still hold at exit is flushed, and the descriptors are made blocking
  // again, since the open file may be shared with the parent (a terminal, a shell's pipe).
  static OutputWriter& standardOutput();
  static OutputWriter& standardError();

  // Queues the text, which is whole lines as a rule (a piece of one only when its line is too
  // long or too slow to wait for), and writes as much as the descriptor takes now. Texts keep
  // their order; from a full queue on, lines are dropped until it has drained to half.
  void write(std::string_view text);

  // Writes what is queued, waiting for the descriptor; gives up after `patience` in which it
  // took nothing.
  void flush(std::chrono::milliseconds patience);
  // The flush at exit: afterwards the descriptor is blocking again and later texts are written
  // at once.
  void finish(std::chrono::milliseconds patience = kExitPatience);

  std::size_t queuedBytes() const { return queued_; }

 private:
  enum class Progress { wrote, empty, wouldBlock, broken };
  void enqueue(std::string_view piece);
  Progress writeSome();
  void pump();
  void noteDrained();
  void watch();
  void restoreBlocking();
  static gboolean onWritable(gint fd, GIOCondition condition, gpointer self);

  int fd_;
  std::size_t capacity_;
  std::deque<std::string> queue_;
  std::size_t offset_ = 0;  // of the first piece, already written
  std::size_t queued_ = 0;  // bytes not yet written
  bool lastEndsLine_ = true;
  bool dropping_ = false;
  std::size_t droppedLines_ = 0;
  bool droppedPartial_ = false;  // the dropped run ends inside a line
  bool broken_ = false;          // the reader is gone: nothing will get through any more
  bool madeNonBlocking_ = false;
  bool finished_ = false;
  guint watch_ = 0;
};

// Cuts a byte stream at line ends, holding an unfinished last line until its end arrives, so
// that a line is written whole even when it comes in pieces.
class LineSplitter {
 public:
  // A held line longer than this is let go as it is.
  static constexpr std::size_t kMaxHeld = 64 * 1024;

  // The complete lines in what was held followed by `chunk`.
  std::string feed(std::string_view chunk);
  // What is held, which is no longer waited for.
  std::string release();
  bool holding() const { return !held_.empty(); }

 private:
  std::string held_;
};

// Copies the stream to the writer line by line until it ends (a read error ends it too). An
// unfinished line is written after `patience` without more data, so output that waits for
// input (a prompt) still shows.
engine::Future<void> relayLines(std::shared_ptr<GInputStream> in, OutputWriter& out,
                                std::chrono::milliseconds patience = std::chrono::milliseconds(200));

}  // namespace ornifel_logger
