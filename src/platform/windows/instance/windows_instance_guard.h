#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "single_instance/handover.h"

namespace sevaro::platform::windows::instance {

// The message window's class: the application identifier with this suffix (its
// title takes single_instance::kEndpointSuffix, the mutex kLockSuffix).
inline constexpr std::string_view kWindowClassSuffix = "-sic";

// One instance per logon session: a named mutex marks the running instance and
// its hidden message window takes later starts' hand-overs as WM_COPYDATA.
// Kept for the life of the process. Create, claim and release it on the thread
// that runs the event loop: the window belongs to that thread, so hand-overs
// arrive there.
class WindowsInstanceGuard {
 public:
  using OnHandover = std::function<void(const single_instance::Handover&)>;

  WindowsInstanceGuard() = default;
  ~WindowsInstanceGuard();
  WindowsInstanceGuard(const WindowsInstanceGuard&) = delete;
  WindowsInstanceGuard& operator=(const WindowsInstanceGuard&) = delete;

  // Becomes the running instance of `identifier`, or, when another process runs
  // it already, hands `own` over to it (HandedOver, whether or not it was taken:
  // this start then ends with status 0). A guard that cannot be set up says why
  // on standard error and lets this process run.
  single_instance::Role claim(std::string_view identifier, const single_instance::Handover& own,
                              OnHandover onHandover);
  // Stops being the running instance, so that a copy started now by this
  // process runs instead of handing its start back to this one.
  void release();

 private:
  friend struct GuardWindow;
  bool createWindow(std::string_view identifier);

  void* mutex_ = nullptr;   // HANDLE
  void* window_ = nullptr;  // HWND
  std::wstring className_;
  OnHandover onHandover_;
};

// This process's working directory and command line (the program first), as UTF-8.
single_instance::Handover currentHandover();

// A later start's side: finds the message window of `identifier`'s running
// instance (40 looks, 25 ms apart), lets it take the foreground and sends it
// `payload` as WM_COPYDATA of `kind`, waiting at most 10 s. False when no
// window was found or the send failed or timed out.
bool handOver(std::string_view identifier, std::uint32_t kind, std::string_view payload);

}  // namespace sevaro::platform::windows::instance
