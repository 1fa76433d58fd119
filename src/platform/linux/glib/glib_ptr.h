#pragma once

#include <glib-object.h>

#include <memory>

namespace sevaro::platform::linux_os::glib {

// Frees a GLib handle with `Free`.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* handle) const {
    Free(handle);
  }
};

// Owns one GLib handle of type T, released with `Free`.
template <typename T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = Owned<T, g_object_unref>;

using GCharPtr = Owned<char, g_free>;
using GErrorPtr = Owned<GError, g_error_free>;
using GMainContextPtr = Owned<GMainContext, g_main_context_unref>;
using GSourcePtr = Owned<GSource, g_source_unref>;
using GHashTablePtr = Owned<GHashTable, g_hash_table_unref>;
using GVariantPtr = Owned<GVariant, g_variant_unref>;
using GBytesPtr = Owned<GBytes, g_bytes_unref>;

// Takes a new reference to `object` (for objects handed out with transfer none).
template <typename T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace sevaro::platform::linux_os::glib
