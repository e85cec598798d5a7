/*
 * Queues text in memory and hands it to a descriptor in gathered writes, so that a slow reader
 * does not hold up the main loop. Text is split at line ends, queued or counted as dropped, and
 * then pumped out until the queue is empty or the descriptor is full; in the latter case a main
 * loop watch resumes the pumping. Flushing takes the same path but waits with poll instead of the
 * watch. The stream relay feeds such a writer through a line splitter, with a timer that lets go
 * of an unfinished line.
 */
#include "logger/standard_output.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "engine/gio_async.h"
#include "engine/timer.h"

namespace ornifel_logger {
namespace {

// Bounds the array on the stack and stays below writev's own limit; 150 queued pieces take at
// least three calls.
constexpr int kMaxPiecesPerWrite = 64;

// A reader that has gone raises SIGPIPE, which would end the program: here it is an error of
// the write instead. Blocked for this thread only, and taken back if the write raised it.
ssize_t writeWithoutSigpipe(int fd, const iovec* pieces, int count) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was pending before the write is not ours to consume.
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  ssize_t written = 0;
  do {
    written = ::writev(fd, pieces, count);
  } while (written < 0 && errno == EINTR);
  // Saved because the signal calls below may overwrite errno, which the caller reads.
  const int error = errno;
  // The blocked signal is still pending here; unless it is consumed, restoring the mask would
  // deliver it.
  if (written < 0 && error == EPIPE && !alreadyPending) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

std::string dropNotice(std::size_t lines) {
  return lines == 1 ? "1 line of output was dropped\n"
                    : std::to_string(lines) + " lines of output were dropped\n";
}

// Indexed by descriptor minus one: 1 uses slot 0, 2 uses slot 1.
OutputWriter* standardWriters[2] = {nullptr, nullptr};

void finishStandardWriters() {
  // Both are flushed before either is made blocking again: they may share one open file.
  for (OutputWriter* writer : standardWriters) {
    if (writer) writer->flush(OutputWriter::kExitPatience);
  }
  for (OutputWriter* writer : standardWriters) {
    // No patience here, as the first loop has already done the waiting.
    if (writer) writer->finish(std::chrono::milliseconds(0));
  }
}

OutputWriter& standardWriter(int fd) {
  if (!standardWriters[fd - 1]) {
    // A static local, so the exit handler is registered once, whichever of the two writers comes
    // first.
    static const bool registered = std::atexit(finishStandardWriters) == 0;
    (void)registered;
    standardWriters[fd - 1] = new OutputWriter(fd);
  }
  return *standardWriters[fd - 1];
}

}  // namespace

OutputWriter::OutputWriter(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return;  // a closed descriptor: the first write finds out
  if (S_ISREG(info.st_mode)) return;     // never blocks for long, and O_NONBLOCK does nothing
  const int flags = ::fcntl(fd_, F_GETFL);
  // O_NONBLOCK belongs to the open file, not to the descriptor. If 1 and 2 share one, the second
  // writer finds the flag set and leaves restoring it to the first.
  if (flags >= 0 && !(flags & O_NONBLOCK) && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0) {
    madeNonBlocking_ = true;
  }
}

OutputWriter::~OutputWriter() {
  // The watch holds a raw pointer to this writer. Text still queued is discarded, not flushed.
  if (watch_) g_source_remove(watch_);
  restoreBlocking();
}

OutputWriter& OutputWriter::standardOutput() { return standardWriter(STDOUT_FILENO); }
OutputWriter& OutputWriter::standardError() { return standardWriter(STDERR_FILENO); }

void OutputWriter::write(std::string_view text) {
  if (broken_) return;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    // Each piece keeps its line end: "a\nb" is queued as "a\n" and "b".
    enqueue(text.substr(start, next - start));
    start = next;
  }
  if (finished_)
    flush(kExitPatience);
  else if (!watch_)  // while it is being waited for, the descriptor was full a moment ago
    pump();
}

void OutputWriter::enqueue(std::string_view piece) {
  // back() needs a piece that is not empty, which the loop in write() ensures.
  const bool endsLine = piece.back() == '\n';
  // A line always fits an empty queue, however long it is.
  if (dropping_ || (queued_ > 0 && queued_ + piece.size() > capacity_)) {
    // From here on even pieces that would fit are dropped, so the loss is one gap with one notice
    // in its place.
    dropping_ = true;
    // A line dropped in pieces counts once: "abc" only sets droppedPartial_, then "def\n" clears
    // it and adds one.
    if (endsLine) ++droppedLines_;
    droppedPartial_ = !endsLine;
    return;
  }
  queue_.emplace_back(piece);
  queued_ += piece.size();
  lastEndsLine_ = endsLine;
}

OutputWriter::Progress OutputWriter::writeSome() {
  if (broken_) return Progress::broken;
  // Comes before the empty check, so a pending notice still goes out when the queue has run dry.
  noteDrained();
  if (queue_.empty()) return Progress::empty;
  iovec pieces[kMaxPiecesPerWrite];
  int count = 0;
  for (auto it = queue_.begin(); it != queue_.end() && count < kMaxPiecesPerWrite; ++it, ++count) {
    // Only the front piece can be partly written.
    const std::size_t skip = count == 0 ? offset_ : 0;
    pieces[count].iov_base = it->data() + skip;
    pieces[count].iov_len = it->size() - skip;
  }
  const ssize_t written = writeWithoutSigpipe(fd_, pieces, count);
  if (written < 0) {
    // The queue is untouched, so the next attempt starts at the same byte.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Progress::wouldBlock;
    // The reader has gone (EPIPE) or the descriptor is unusable.
    broken_ = true;
    queue_.clear();
    offset_ = queued_ = 0;
    return Progress::broken;
  }
  auto left = static_cast<std::size_t>(written);
  queued_ -= left;
  // With pieces of 10 and 5 bytes, offset_ 4 and 8 bytes written, the first piece's remaining 6
  // are used up and it is popped; the other 2 become the new offset_.
  while (left > 0) {
    const std::size_t rest = queue_.front().size() - offset_;
    if (left < rest) {
      offset_ += left;
      break;
    }
    left -= rest;
    offset_ = 0;
    queue_.pop_front();
  }
  return Progress::wrote;
}

void OutputWriter::noteDrained() {
  // Waiting for half the capacity keeps a nearly full queue from alternating between single lines
  // and notices.
  if (!dropping_ || queued_ > capacity_ / 2) return;
  // A run that ends inside a line counts that line too: 3 whole lines and a piece are reported as
  // 4.
  const std::size_t lines = droppedLines_ + (droppedPartial_ ? 1 : 0);
  // If the last queued piece stopped inside a line, a line end first puts the notice on its own
  // line.
  std::string notice = (lastEndsLine_ ? "" : "\n") + dropNotice(lines);
  queued_ += notice.size();
  queue_.push_back(std::move(notice));
  lastEndsLine_ = true;
  dropping_ = droppedPartial_ = false;
  droppedLines_ = 0;
}

void OutputWriter::pump() {
  for (;;) {
    switch (writeSome()) {
      case Progress::wrote:
        continue;
      case Progress::wouldBlock:
        watch();
        return;
      case Progress::empty:
      case Progress::broken:
        return;
    }
  }
}

void OutputWriter::watch() {
  // One watch at a time, since watch_ can hold only one source id to remove.
  if (!watch_) watch_ = g_unix_fd_add(fd_, G_IO_OUT, &OutputWriter::onWritable, this);
}

gboolean OutputWriter::onWritable(gint, GIOCondition, gpointer self) {
  auto* writer = static_cast<OutputWriter*>(self);
  // Cleared before pumping, because watch() does nothing while an id is set; the old source ends
  // with the return value.
  writer->watch_ = 0;
  writer->pump();  // watches again when the descriptor is still full
  return G_SOURCE_REMOVE;
}

void OutputWriter::flush(std::chrono::milliseconds patience) {
  for (;;) {
    const Progress progress = writeSome();
    if (progress == Progress::empty || progress == Progress::broken) return;
    if (progress == Progress::wouldBlock) {
      pollfd descriptor{fd_, POLLOUT, 0};
      int ready = 0;
      do {
        // The patience starts afresh for each wait: with 500 ms, a reader that makes room every
        // 400 ms is waited for until the queue is empty.
        ready = ::poll(&descriptor, 1, static_cast<int>(patience.count()));
      } while (ready < 0 && errno == EINTR);
      // On a timeout or a poll error the text stays queued.
      if (ready <= 0) return;
    }
  }
}

void OutputWriter::finish(std::chrono::milliseconds patience) {
  flush(patience);
  if (watch_) {
    g_source_remove(watch_);
    watch_ = 0;
  }
  restoreBlocking();
  // From now on write() flushes instead of relying on a main loop watch.
  finished_ = true;
}

void OutputWriter::restoreBlocking() {
  if (!madeNonBlocking_) return;
  // The flags are read again, so other changes made to them since the constructor survive.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  madeNonBlocking_ = false;
}

std::string LineSplitter::feed(std::string_view chunk) {
  held_.append(chunk);
  const std::size_t end = held_.rfind('\n');
  // Measures the unfinished tail. Holding "ab" and fed "c\nde", it finds a tail of 2, returns
  // "abc\n" and keeps "de". Past the limit everything goes out, complete lines included, in order.
  if (held_.size() - (end == std::string::npos ? 0 : end + 1) > kMaxHeld) return release();
  if (end == std::string::npos) return {};
  std::string lines = held_.substr(0, end + 1);
  held_.erase(0, end + 1);
  return lines;
}

std::string LineSplitter::release() { return std::exchange(held_, {}); }

namespace {

// The next chunk of the stream; empty at its end.
engine::Future<std::string> readChunk(GInputStream* in) {
  return engine::gioAsync<std::string>(
      [in](GAsyncReadyCallback callback, gpointer data) {
        g_input_stream_read_bytes_async(in, 65536, G_PRIORITY_DEFAULT, nullptr, callback, data);
      },
      [](GObject* source, GAsyncResult* result) {
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        engine::throwIfError(error);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // The data pointer may be null when there are no bytes, and a string must not be built
        // from null.
        std::string text(data ? data : "", size);
        g_bytes_unref(bytes);
        return text;
      });
}

}  // namespace

// The coroutine shares ownership of the stream, but the writer is only referenced and must outlive
// it.
engine::Future<void> relayLines(std::shared_ptr<GInputStream> in, OutputWriter& out,
                                std::chrono::milliseconds patience) {
  LineSplitter lines;
  engine::Timer quiet;
  try {
    for (;;) {
      auto read = readChunk(in.get());
      const std::string chunk = co_await read;
      if (chunk.empty()) break;
      out.write(lines.feed(chunk));
      // New data restarts the wait for an unfinished line.
      quiet.cancel();
      if (lines.holding())
        quiet = engine::Timer::oneShot(patience, [&lines, &out] { out.write(lines.release()); });
    }
  } catch (const std::exception&) {
    // A read error means the pipe is gone: nothing more will come.
  }
  // The timer's callback refers to locals of this coroutine, so it must not fire after they are
  // gone.
  quiet.cancel();
  out.write(lines.release());
}

}  // namespace ornifel_logger
