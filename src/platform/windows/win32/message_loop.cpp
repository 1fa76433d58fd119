/*
 * Runs a thread's Win32 message loop and lets any thread hand it work: post appends to a
 * mutex-guarded queue and wakes the loop by posting kRunTasks to a message-only window, whose
 * procedure drains the queue on the loop's thread. create must run on that thread before run. Once
 * run returns or the object is destroyed, ended_ makes post drop new tasks instead of queueing
 * them.
 */
#include "platform/windows/win32/message_loop.h"

#include "platform/windows/win32/window_owner.h"

namespace sevaro::platform::windows::win32 {

namespace {

constexpr wchar_t kClassName[] = L"SevaroMessageLoop";
constexpr UINT kRunTasks = WM_APP + 1;

}  // namespace

MessageLoop::~MessageLoop() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    tasks_.clear();
  }
  if (window_) DestroyWindow(window_);
}

bool MessageLoop::create() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &MessageLoop::windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  // Registering twice (a second loop in the process) is not an error.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            windowClass.hInstance, this);
  return window_ != nullptr;
}

int MessageLoop::run() {
  MSG message;
  int code = 0;
  while (true) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT, whose wParam carries the code passed to PostQuitMessage,
    // and -1 on failure, which ends the loop with code 1.
    if (got == 0) {
      code = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1) {
      code = 1;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Tasks still queued are discarded, and ended_ makes later posts return early.
  std::lock_guard lock(mutex_);
  ended_ = true;
  tasks_.clear();
  return code;
}

void MessageLoop::quit(int code) {
  if (quitRequested_) return;
  quitRequested_ = true;
  // PostQuitMessage targets the calling thread's queue, so quit has to be called on the loop's
  // thread.
  PostQuitMessage(code);
}

void MessageLoop::post(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    // Only the post that finds the queue empty sends a wake-up; for example, three posts before
    // the loop wakes queue three tasks but send one message.
    wake = tasks_.empty();
    tasks_.push_back(std::move(task));
  }
  // One wake-up message serves every task queued before it is handled.
  if (wake) PostMessageW(window_, kRunTasks, 0, 0);
}

void MessageLoop::runQueued() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // The queue is swapped out under the lock and run outside it, so a task may call post; that
    // post finds the queue empty and sends a fresh wake-up.
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
}

LRESULT CALLBACK MessageLoop::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = windowOwner<MessageLoop>(window, message, lParam);
  if (message == kRunTasks) {
    if (self) self->runQueued();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace sevaro::platform::windows::win32
