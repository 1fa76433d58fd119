#pragma once

// Small COM helpers: an owning interface pointer, and handler objects that turn
// a C++ callable into one of the runtime's *Handler interfaces.

#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <type_traits>
#include <utility>

namespace sevaro::platform::windows::webview2 {

inline bool sameIid(REFIID a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The IID of one of our interfaces (its kIid), or of IUnknown.
template <class T>
const GUID& iidOf() {
  if constexpr (std::is_same_v<T, IUnknown>) {
    return IID_IUnknown;
  } else {
    return T::kIid;
  }
}

// Owns one reference to a COM object.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  // Takes over a reference the caller owns (a new object, an out parameter).
  static ComPtr adopt(T* ptr) {
    ComPtr result;
    result.ptr_ = ptr;
    return result;
  }
  // Takes a reference of its own to a borrowed pointer (an event's argument).
  static ComPtr retain(T* ptr) {
    if (ptr) ptr->AddRef();
    return adopt(ptr);
  }

  // An out parameter for a call that hands over a reference; drops the old one.
  T** put() {
    reset();
    return &ptr_;
  }

  template <class U>
  ComPtr<U> query() const {
    U* out = nullptr;
    if (!ptr_ || FAILED(ptr_->QueryInterface(iidOf<U>(), reinterpret_cast<void**>(&out))))
      return {};
    return ComPtr<U>::adopt(out);
  }

  void reset() {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

// A ref-counted COM object implementing `Interface` (IUnknown + Invoke) by
// calling `Callable`; it frees itself when the last reference goes. The count is
// atomic because the runtime may release a handler on another thread.
template <class Interface, class Callable, class Signature = decltype(&Interface::Invoke)>
class Handler;

template <class Interface, class Callable, class... Args>
class Handler<Interface, Callable, HRESULT (Interface::*)(Args...)> final : public Interface {
 public:
  explicit Handler(Callable callable) : callable_(std::move(callable)) {}
  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (sameIid(iid, IID_IUnknown) || sameIid(iid, Interface::kIid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    // Nothing may unwind into the runtime's stack.
    try {
      return callable_(args...);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  ~Handler() = default;

  Callable callable_;
  std::atomic<ULONG> count_ = 1;
};

// A new handler holding the one reference the caller receives.
template <class Interface, class Callable>
ComPtr<Interface> makeHandler(Callable callable) {
  return ComPtr<Interface>::adopt(new Handler<Interface, Callable>(std::move(callable)));
}

}  // namespace sevaro::platform::windows::webview2
