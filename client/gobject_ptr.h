#pragma once
// Unique ownership of one GObject reference.

#include <glib-object.h>

#include <memory>

namespace pendrel_client {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference that the caller owns (e.g. from a *_new function).
template <class T>
GObjectPtr<T> adoptGObject(T* object) {
  return GObjectPtr<T>(object);
}

}  // namespace pendrel_client
