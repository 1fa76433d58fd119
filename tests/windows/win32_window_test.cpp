/*
 * Drives the real Win32 main window, with a recording host and content attached in SetUp, and
 * checks what reaches them. After showing, resizing, maximising or minimising, tests call
 * pumpMessages before checking state that the window's message handlers update. RecordingHost
 * counts close requests and keeps every reported logical size. RecordingContent keeps the last
 * bounds, focus calls and events the window hands it. The last test posts tasks to a MessageLoop
 * from another thread and checks their order and the quit code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/windows/win32/message_loop.h"
#include "platform/windows/win32/win32_main_window.h"

namespace sevaro::platform::windows::win32 {
namespace {

// The page host's side of the window: records resizes and answers close requests.
class RecordingHost : public app::PageHost {
 public:
  std::expected<assets::AssetResponse, std::string> serveAsset(std::string_view) override {
    // Always fails; no test here loads a page.
    return std::unexpected(std::string("no assets here"));
  }
  void handleBridgeMessage(const bridge::Caller&, std::string_view,
                           const bridge::Respond&) override {}
  bool onCloseRequested(app::Window&) override {
    ++closeRequests;
    // allowClose starts false, so a request is refused until a test sets it.
    return allowClose;
  }
  // Keeps every reported size in order; the tests read the latest with back().
  void onResized(app::Window&, app::LogicalSize size) override { resizes.push_back(size); }
  void onDocumentChanged() override {}

  bool allowClose = false;
  int closeRequests = 0;
  std::vector<app::LogicalSize> resizes;
};

class RecordingContent : public WindowContent {
 public:
  void setBounds(const RECT& bounds) override { lastBounds = bounds; }
  void focus() override { ++focusCalls; }
  void parentMoved() override {}
  void deliverEvent(const std::string& message) override { events.push_back(message); }

  RECT lastBounds{};
  int focusCalls = 0;
  std::vector<std::string> events;
};

// Drains this thread's queue without waiting and returns once it is empty, so messages posted
// afterwards stay queued.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

class Win32MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // kMainWindowConfig gives the 900x580 size, the title and the label "main" that the first test
    // checks.
    auto created = Win32MainWindow::create(app::kMainWindowConfig, host);
    ASSERT_TRUE(created) << created.error();
    window = std::move(*created);
    // window is declared after host and content, so it is destroyed first, while both objects it
    // points at are still alive.
    window->attachContent(&content);
  }

  RecordingHost host;
  RecordingContent content;
  std::unique_ptr<Win32MainWindow> window;
};

TEST_F(Win32MainWindowTest, StartsHiddenAtTheConfiguredSizeWithoutASystemFrame) {
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->innerSize(), (app::LogicalSize{900, 580}));
  // With no system frame, the outer size equals the inner size.
  EXPECT_EQ(window->outerSize(), window->innerSize());
  EXPECT_EQ(window->title(), "Sevaro-座位预定管理系统");
  EXPECT_EQ(window->label(), "main");
}

TEST_F(Win32MainWindowTest, ShowsHidesAndReportsTheNewSizeToTheHostAndTheContent) {
  ASSERT_TRUE(window->show());
  pumpMessages();
  EXPECT_TRUE(window->isVisible());

  ASSERT_TRUE(window->setMinInnerSize(app::LogicalSize{1200, 680}));
  ASSERT_TRUE(window->setInnerSize({1200, 800}));
  pumpMessages();
  EXPECT_EQ(window->innerSize(), (app::LogicalSize{1200, 800}));
  ASSERT_FALSE(host.resizes.empty());
  EXPECT_EQ(host.resizes.back(), (app::LogicalSize{1200, 800}));
  // A resizable window keeps a thin edge for the pointer; the content fills the rest.
  EXPECT_GT(content.lastBounds.left, 0);
  // Together with the width check below, this leaves the two side edges less than 20 units in
  // total, for example left 8 and right 1192.
  EXPECT_LT(content.lastBounds.right, 1200);
  EXPECT_GT(content.lastBounds.right - content.lastBounds.left, 1180);

  ASSERT_TRUE(window->hide());
  pumpMessages();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(Win32MainWindowTest, TheMinimumSizeHoldsAgainstASmallerSize) {
  ASSERT_TRUE(window->setMinInnerSize(app::LogicalSize{1200, 680}));
  // A size under the minimum is raised in both dimensions: 800x500 becomes 1200x680.
  ASSERT_TRUE(window->setInnerSize({800, 500}));
  EXPECT_EQ(window->innerSize(), (app::LogicalSize{1200, 680}));

  // nullopt removes the minimum, so the same request is then taken as given.
  ASSERT_TRUE(window->setMinInnerSize(std::nullopt));
  ASSERT_TRUE(window->setInnerSize({800, 500}));
  EXPECT_EQ(window->innerSize(), (app::LogicalSize{800, 500}));
}

TEST_F(Win32MainWindowTest, MaximisesRestoresAndMinimises) {
  ASSERT_TRUE(window->show());
  ASSERT_TRUE(window->maximize());
  pumpMessages();
  EXPECT_TRUE(window->isMaximized());
  // The whole client area goes to the content when maximised.
  RECT client;
  GetClientRect(window->handle(), &client);
  EXPECT_EQ(content.lastBounds.right, client.right);

  ASSERT_TRUE(window->unmaximize());
  pumpMessages();
  EXPECT_FALSE(window->isMaximized());
  // Restoring returns to the configured size, not the maximised one.
  EXPECT_EQ(window->innerSize(), (app::LogicalSize{900, 580}));

  ASSERT_TRUE(window->minimize());
  pumpMessages();
  EXPECT_TRUE(window->isMinimized());
  ASSERT_TRUE(window->unminimize());
  pumpMessages();
  EXPECT_FALSE(window->isMinimized());
}

TEST_F(Win32MainWindowTest, CentresOnTheWorkArea) {
  ASSERT_TRUE(window->center());
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window->handle(), MONITOR_DEFAULTTONEAREST), &monitor);
  RECT bounds;
  GetWindowRect(window->handle(), &bounds);
  const RECT& work = monitor.rcWork;
  // A tolerance of 1 allows for odd leftover space that cannot be split evenly, for example 1021
  // units.
  EXPECT_LE(std::abs((bounds.left - work.left) - (work.right - bounds.right)), 1);
  EXPECT_LE(std::abs((bounds.top - work.top) - (work.bottom - bounds.bottom)), 1);

  const auto current = window->currentMonitor();
  ASSERT_TRUE(current);
  ASSERT_TRUE(current->has_value());
  // physicalWidth is compared with the full monitor rectangle, not the work area.
  EXPECT_EQ((*current)->physicalWidth, monitor.rcMonitor.right - monitor.rcMonitor.left);
}

TEST_F(Win32MainWindowTest, ACloseRequestAskesTheHostWhichMayRefuseIt) {
  ASSERT_TRUE(window->requestClose());
  EXPECT_EQ(host.closeRequests, 1);
  // A refused request leaves the window in place.
  EXPECT_TRUE(window->exists());

  host.allowClose = true;
  ASSERT_TRUE(window->requestClose());
  EXPECT_EQ(host.closeRequests, 2);
  EXPECT_FALSE(window->exists());
  // Once closed, show fails.
  EXPECT_FALSE(window->show());
}

TEST_F(Win32MainWindowTest, EventsGoToTheContent) {
  window->deliverEvent(R"({"event":"x"})");
  ASSERT_EQ(content.events.size(), 1u);
  EXPECT_EQ(content.events[0], R"({"event":"x"})");
}

TEST(MessageLoopTest, RunsTasksPostedFromOtherThreadsInOrderThenEndsWithTheCode) {
  MessageLoop loop;
  ASSERT_TRUE(loop.create());
  std::vector<int> ran;
  std::jthread poster([&] {
    // Each task captures i by value, so ran records the posting order.
    for (int i = 0; i < 100; ++i) loop.post([&ran, i] { ran.push_back(i); });
    // Posted after the 100 tasks, so quit runs only after all of them, if order is kept.
    loop.post([&] { loop.quit(7); });
  });
  EXPECT_EQ(loop.run(), 7);
  // jthread would join on destruction; joining here ensures the poster has ended before ran is
  // read.
  poster.join();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);

  bool lateTaskRan = false;
  // Shows that after run() returns with its code, a task posted to the loop is not run even when
  // the thread dispatches messages.
  loop.post([&] { lateTaskRan = true; });
  pumpMessages();
  EXPECT_FALSE(lateTaskRan);
}

}  // namespace
}  // namespace sevaro::platform::windows::win32
