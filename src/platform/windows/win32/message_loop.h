#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace sevaro::platform::windows::win32 {

// The thread's Win32 message loop with a queue of tasks that any thread may
// post: a message-only window wakes the loop, which runs them in order.
class MessageLoop {
 public:
  MessageLoop() = default;
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Creates the waking window on the calling thread, which then runs the loop.
  bool create();
  // Runs until quit(); returns its code.
  int run();
  // Ends run() with `code`; later calls are ignored.
  void quit(int code);
  // Runs `task` on the loop's thread soon; dropped once the loop has ended.
  void post(std::function<void()> task);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void runQueued();

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool ended_ = false;
  bool quitRequested_ = false;
};

}  // namespace sevaro::platform::windows::win32
