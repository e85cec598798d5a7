// libsoup and the libraries it brings (Kerberos, SQLite, libpsl, nghttp2: about 16) are loaded
// when the module first talks HTTP, after the first frame, instead of with the module: their
// loading and relocations are no longer part of the start-up. The module defines the few libsoup
// functions it calls, so it does not name the library; each looks up the real one on first use.
// Everything runs on the main thread, which also loads the library: a load in a thread would
// deadlock GModule's lock against GTK's type registration.
#include <dlfcn.h>
#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>

namespace {

class DeferredSoup {
 public:
  template <typename Function>
  static Function resolve(const char* name) {
    void* symbol = dlsym(library(), name);
    if (!symbol) fail(dlerror());
    return reinterpret_cast<Function>(symbol);
  }

 private:
  static void* library() {
    static void* handle = [] {
      void* opened = dlopen("libsoup-3.0.so.0", RTLD_NOW | RTLD_LOCAL);
      if (!opened) fail(dlerror());
      return opened;
    }();
    return handle;
  }

  // The library is a dependency of the package: without it the installation is broken.
  [[noreturn]] static void fail(const char* why) {
    std::fprintf(stderr, "Cannot load libsoup-3.0.so.0: %s\n", why ? why : "unknown error");
    std::abort();
  }
};

}  // namespace

// Each forwards to the real function, looked up once; the type is the one libsoup declares.
#define ORNIFEL_SOUP_REAL(name) static const auto real = DeferredSoup::resolve<decltype(&::name)>(#name)

extern "C" {

void soup_message_add_flags(SoupMessage* msg, SoupMessageFlags flags) {
  ORNIFEL_SOUP_REAL(soup_message_add_flags);
  return real(msg, flags);
}

SoupMessageHeaders* soup_message_get_request_headers(SoupMessage* msg) {
  ORNIFEL_SOUP_REAL(soup_message_get_request_headers);
  return real(msg);
}

SoupMessageHeaders* soup_message_get_response_headers(SoupMessage* msg) {
  ORNIFEL_SOUP_REAL(soup_message_get_response_headers);
  return real(msg);
}

SoupStatus soup_message_get_status(SoupMessage* msg) {
  ORNIFEL_SOUP_REAL(soup_message_get_status);
  return real(msg);
}

goffset soup_message_headers_get_content_length(SoupMessageHeaders* hdrs) {
  ORNIFEL_SOUP_REAL(soup_message_headers_get_content_length);
  return real(hdrs);
}

SoupEncoding soup_message_headers_get_encoding(SoupMessageHeaders* hdrs) {
  ORNIFEL_SOUP_REAL(soup_message_headers_get_encoding);
  return real(hdrs);
}

void soup_message_headers_set_content_type(SoupMessageHeaders* hdrs, const char* content_type,
                                           GHashTable* params) {
  ORNIFEL_SOUP_REAL(soup_message_headers_set_content_type);
  return real(hdrs, content_type, params);
}

SoupMessage* soup_message_new(const char* method, const char* uri_string) {
  ORNIFEL_SOUP_REAL(soup_message_new);
  return real(method, uri_string);
}

void soup_message_set_request_body_from_bytes(SoupMessage* msg, const char* content_type, GBytes* bytes) {
  ORNIFEL_SOUP_REAL(soup_message_set_request_body_from_bytes);
  return real(msg, content_type, bytes);
}

void soup_session_abort(SoupSession* session) {
  ORNIFEL_SOUP_REAL(soup_session_abort);
  return real(session);
}

GQuark soup_session_error_quark(void) {
  ORNIFEL_SOUP_REAL(soup_session_error_quark);
  return real();
}

GType soup_session_get_type(void) {
  ORNIFEL_SOUP_REAL(soup_session_get_type);
  return real();
}

void soup_session_send_async(SoupSession* session, SoupMessage* msg, int io_priority,
                             GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  ORNIFEL_SOUP_REAL(soup_session_send_async);
  return real(session, msg, io_priority, cancellable, callback, user_data);
}

GInputStream* soup_session_send_finish(SoupSession* session, GAsyncResult* result, GError** error) {
  ORNIFEL_SOUP_REAL(soup_session_send_finish);
  return real(session, result, error);
}

// What libsoup's own does: a session made with the given properties.
SoupSession* soup_session_new_with_options(const char* optname1, ...) {
  va_list properties;
  va_start(properties, optname1);
  GObject* session = g_object_new_valist(soup_session_get_type(), optname1, properties);
  va_end(properties);
  return SOUP_SESSION(session);
}

}  // extern "C"
