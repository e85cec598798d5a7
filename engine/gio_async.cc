#include "engine/gio_async.h"

namespace engine {

GioError GioError::take(GError* error) {
  GioError e(error->domain, error->code, error->message ? error->message : "");
  g_error_free(error);
  return e;
}

}  // namespace engine
