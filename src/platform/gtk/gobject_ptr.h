#pragma once

#include <glib-object.h>

#include <memory>

namespace sevaro::platform::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to `object` (for objects handed out with transfer none).
template <typename T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// Adopts a full reference, sinking a floating one.
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(object)));
}

struct GFree {
  void operator()(gpointer data) const { g_free(data); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace sevaro::platform::gtk
