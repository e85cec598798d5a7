#pragma once
// Fixtures for the server launch tests: a scratch folder, environment variables restored
// afterwards, captured standard output and error, child processes ended afterwards, a small
// HTTP client and a free loopback port.

#include <fcntl.h>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/main_loop.h"
#include "support/temp_dir.h"

namespace launch_test {

using testing_support::readFile;
using testing_support::writeFile;

inline bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

using testing_support::TempDir;

// Sets variables for one test and puts the previous values back.
class EnvGuard {
 public:
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value)
        g_setenv(name.c_str(), value->c_str(), TRUE);
      else
        g_unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::string& value) {
    save(name);
    g_setenv(name.c_str(), value.c_str(), TRUE);
  }
  void unset(const std::string& name) {
    save(name);
    g_unsetenv(name.c_str());
  }

 private:
  void save(const std::string& name) {
    if (saved_.count(name)) return;
    const char* value = g_getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// Redirects a standard descriptor (1 or 2) into a file that can be read at any time; what was
// captured is echoed to the real descriptor at the end, so failing tests still show it.
class OutputCapture {
 public:
  explicit OutputCapture(int fd) : fd_(fd) {
    flush();
    path_ = std::string(g_get_tmp_dir()) + "/ornifel-capture-" + std::to_string(::getpid()) + "-" +
            std::to_string(fd) + "-" + std::to_string(++counter());
    file_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    saved_ = ::dup(fd_);
    ::dup2(file_, fd_);
  }
  ~OutputCapture() {
    flush();
    const std::string captured = text();
    ::dup2(saved_, fd_);
    ::close(saved_);
    ::close(file_);
    ::unlink(path_.c_str());
    if (::write(fd_, captured.data(), captured.size()) < 0) {
      // Nothing to do: the capture was only for show.
    }
  }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  std::string text() const {
    flush();
    return readFile(path_);
  }

 private:
  void flush() const { std::fflush(fd_ == 1 ? stdout : stderr); }
  static int& counter() {
    static int n = 0;
    return n;
  }
  int fd_;
  int file_ = -1;
  int saved_ = -1;
  std::string path_;
};

// The line of `text` that contains `needle`, if any.
inline std::optional<std::string> lineWith(const std::string& text, const std::string& needle) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(needle) != std::string::npos) return line;
  }
  return std::nullopt;
}

template <class T>
std::shared_ptr<T> adopt(T* object) {
  return std::shared_ptr<T>(object, [](T* o) {
    if (o) g_object_unref(o);
  });
}

// True once the child has exited within `timeout`.
inline bool waitForExit(const std::shared_ptr<GSubprocess>& child,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  bool done = false;
  auto cancellable = adopt(g_cancellable_new());
  g_subprocess_wait_async(
      child.get(), cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
        *static_cast<bool*>(data) = true;
      },
      &done);
  const bool exited = testing_support::runUntil([&] { return done; }, timeout);
  if (!done) {
    g_cancellable_cancel(cancellable.get());
    testing_support::runUntil([&] { return done; });
  }
  return exited;
}

// Child processes of a test, ended (by their own handle) when it is over.
class Children {
 public:
  // The termination request first, so that a launcher can end its command before it goes.
  ~Children() {
    for (auto& child : children_) g_subprocess_send_signal(child.get(), SIGTERM);
    for (auto& child : children_) {
      if (!waitForExit(child, std::chrono::seconds(5))) {
        g_subprocess_force_exit(child.get());
        g_subprocess_wait(child.get(), nullptr, nullptr);
      }
    }
  }
  std::shared_ptr<GSubprocess> spawn(const std::vector<std::string>& argv,
                                     const std::map<std::string, std::string>& environment = {},
                                     GSubprocessFlags flags = G_SUBPROCESS_FLAGS_NONE) {
    auto launcher = adopt(g_subprocess_launcher_new(flags));
    for (const auto& [name, value] : environment) {
      g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
    }
    std::vector<const gchar*> words;
    for (const auto& word : argv) words.push_back(word.c_str());
    words.push_back(nullptr);
    GError* error = nullptr;
    auto child = adopt(g_subprocess_launcher_spawnv(launcher.get(), words.data(), &error));
    if (error) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error(message);
    }
    children_.push_back(child);
    return child;
  }

 private:
  std::vector<std::shared_ptr<GSubprocess>> children_;
};

// Whether a process of this pid is alive (and not a zombie).
inline bool processAlive(long pid) {
  const std::string status = readFile("/proc/" + std::to_string(pid) + "/stat");
  if (status.empty()) return false;
  const auto close = status.rfind(')');
  return close != std::string::npos && close + 2 < status.size() && status[close + 2] != 'Z';
}

// Waits until a child just started runs `program` (the last one its launcher script execs) with
// its environment in place: before that /proc shows the forked copy of this test, or an empty
// environment while an exec is under way.
inline bool waitUntilRunning(long pid, const std::string& program) {
  const std::string proc = "/proc/" + std::to_string(pid);
  return testing_support::runUntil([&] {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink(proc + "/exe", error);
    return !error && exe.filename() == program && !readFile(proc + "/environ").empty();
  });
}

// The words of /proc/PID/cmdline or /proc/PID/environ.
inline std::vector<std::string> procWords(long pid, const std::string& what) {
  const std::string raw = readFile("/proc/" + std::to_string(pid) + "/" + what);
  std::vector<std::string> words;
  std::string word;
  for (char c : raw) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A listening socket on a free loopback port, closed on request (or at the end).
class ReservedPort {
 public:
  ReservedPort() {
    socket_ = adopt(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr));
    auto loopback = adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    auto address = adopt(g_inet_socket_address_new(loopback.get(), 0));
    g_socket_bind(socket_.get(), address.get(), FALSE, nullptr);
    g_socket_listen(socket_.get(), nullptr);
    auto local = adopt(g_socket_get_local_address(socket_.get(), nullptr));
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local.get()));
  }
  unsigned port() const { return port_; }
  void close() {
    if (socket_) g_socket_close(socket_.get(), nullptr);
    closed_ = true;
  }
  bool closed() const { return closed_; }

 private:
  std::shared_ptr<GSocket> socket_;
  unsigned port_ = 0;
  bool closed_ = false;
};

struct HttpAnswer {
  bool done = false;
  unsigned status = 0;  // 0: no answer (see error)
  std::string body;
  std::string error;
  std::string contentType;
  std::optional<std::string> errorReport;  // the x-error-report header
};

// A plain HTTP client for looking at a server from the outside.
class HttpProbe {
 public:
  HttpProbe() : session_(adopt(soup_session_new())) {}

  // Starts a request; the answer fills in as the loop runs.
  std::shared_ptr<HttpAnswer> begin(const std::string& method, const std::string& url,
                                    const std::string& body = {}) {
    auto answer = std::make_shared<HttpAnswer>();
    SoupMessage* message = soup_message_new(method.c_str(), url.c_str());
    if (!message) {
      answer->done = true;
      answer->error = "bad URL " + url;
      return answer;
    }
    if (!body.empty() || method == "POST") {
      auto bytes = std::shared_ptr<GBytes>(g_bytes_new(body.data(), body.size()), g_bytes_unref);
      soup_message_set_request_body_from_bytes(message, "application/json", bytes.get());
    }
    struct Call {
      std::shared_ptr<HttpAnswer> answer;
      SoupMessage* message;
    };
    auto* call = new Call{answer, message};
    soup_session_send_and_read_async(
        session_.get(), message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Call> call(static_cast<Call*>(data));
          GError* error = nullptr;
          GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
          if (error) {
            call->answer->error = error->message;
            g_error_free(error);
          } else {
            gsize size = 0;
            const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            call->answer->body.assign(text ? text : "", size);
            call->answer->status = soup_message_get_status(call->message);
            SoupMessageHeaders* headers = soup_message_get_response_headers(call->message);
            if (const char* type = soup_message_headers_get_content_type(headers, nullptr)) {
              call->answer->contentType = type;
            }
            if (const char* report = soup_message_headers_get_one(headers, "x-error-report")) {
              call->answer->errorReport = report;
            }
            g_bytes_unref(bytes);
          }
          g_object_unref(call->message);
          call->answer->done = true;
        },
        call);
    return answer;
  }

  HttpAnswer wait(const std::shared_ptr<HttpAnswer>& answer,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    testing_support::runUntil([&] { return answer->done; }, timeout);
    return *answer;
  }

  HttpAnswer get(const std::string& url) { return wait(begin("GET", url)); }
  HttpAnswer post(const std::string& url, const std::string& body) { return wait(begin("POST", url, body)); }

  // Retries until the server answers at all.
  HttpAnswer getWhenUp(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    HttpAnswer answer;
    testing_support::runUntil(
        [&] {
          answer = get(url);
          if (answer.status != 0) return true;
          testing_support::pumpFor(std::chrono::milliseconds(50));
          return false;
        },
        timeout);
    return answer;
  }

 private:
  std::shared_ptr<SoupSession> session_;
};

}  // namespace launch_test
