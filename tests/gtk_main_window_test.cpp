// The GTK main window against a real X server (Xvfb in scripts/test/host).

#include "platform/linux/gtk/gtk_main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "app/window_config.h"
#include "app/window_layout.h"

// Last: Xlib defines macros (None, Bool) that clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace sevaro::platform::linux_os::gtk {
namespace {

// Counts close requests and records each size passed to onResized; it serves no assets and answers
// every bridge message with "{}".
class RecordingPageHost : public app::PageHost {
 public:
  int closeRequests = 0;
  std::vector<app::LogicalSize> resizes;

  std::expected<assets::AssetResponse, std::string> serveAsset(std::string_view) override {
    return std::unexpected(std::string("no assets here"));
  }
  void handleBridgeMessage(const bridge::Caller&, std::string_view,
                           const bridge::Respond& respond) override {
    std::string answer = "{}";
    respond(answer);
  }
  // Hides the window and returns false. The close test relies on this to find the window hidden
  // but still existing.
  bool onCloseRequested(app::Window& window) override {
    ++closeRequests;
    (void)window.hide();
    return false;
  }
  void onResized(app::Window&, app::LogicalSize size) override { resizes.push_back(size); }
  void onDocumentChanged() override {}
};

// Runs the GTK loop until `done` holds or a few seconds passed.
bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Non-blocking, so the deadline is checked even when GTK has nothing to do; the loop polls
    // rather than sleeps.
    g_main_context_iteration(nullptr, FALSE);
  }
  return true;
}

// The size and position the X server gives the window.
GdkRectangle serverGeometry(GtkWindow* window) {
  // Zero-initialised, then filled with the frame extents GDK reports for the window's surface.
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window)), &frame);
  return frame;
}

// What a window manager sends when the user closes a window.
void sendDeleteWindow(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(surface));
  // Zeroed so that every field not set below is 0.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(surface);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes data.l a list of longs: the protocol atom, then the time.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // Sent straight to the window with no event mask and flushed, so it reaches the server before
  // waitFor starts turning the GTK loop.
  XSendEvent(display, GDK_WINDOW_XID(surface), False, NoEventMask, &event);
  XFlush(display);
}

class MainWindowTest : public ::testing::Test {
 protected:
  app::PageConfig page{"sevaro://app/", "sevaro://app", ""};
  RecordingPageHost host;
  WebContent content{page, host, {[] { return std::string(); }, [] { return nullptr; }}};
  GtkMainWindow window{app::kMainWindowConfig, content, host, false};

  // Lets applyWindowLayout look up the fixture's window under "main".
  class Finder : public app::WindowFinder {
   public:
    explicit Finder(app::Window& w) : window(w) {}
    app::Window* findWindow(std::string_view label) override {
      return label == "main" ? &window : nullptr;
    }
    app::Window& window;
  } finder{window};
};

// The window takes what its configuration says, whatever that is.
TEST_F(MainWindowTest, StartsHiddenAsConfigured) {
  // A custom config that is not resizable and has a non-ASCII title, and the stock main-window
  // config.
  struct Case {
    app::WindowConfig config;
  } cases[] = {
      {{.label = "main",
        .title = "测试窗口 one",
        .innerSize = {640, 400},
        .minInnerSize = {600, 380},
        .decorations = true,
        .visibleAtStart = false,
        .resizable = false,
        .minimizable = true,
        .maximizable = true,
        .closable = true}},
      {app::kMainWindowConfig},
  };
  for (const auto& c : cases) {
    // Each window is built hidden and checked before it is shown; the geometry is only compared
    // after the window is mapped.
    GtkMainWindow configured(c.config, content, host, false);
    const auto& config = c.config;
    EXPECT_FALSE(configured.isVisible());
    EXPECT_EQ(configured.title(), config.title);
    EXPECT_EQ(gtk_window_get_decorated(configured.gtkWindow()), config.decorations);
    EXPECT_EQ(configured.isResizable(), config.resizable);
    EXPECT_EQ(configured.innerSize(), config.innerSize);

    ASSERT_TRUE(configured.show());
    ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(GTK_WIDGET(configured.gtkWindow())); }));
    ASSERT_TRUE(waitFor([&] {
      return serverGeometry(configured.gtkWindow()).width == config.innerSize.width &&
             serverGeometry(configured.gtkWindow()).height == config.innerSize.height;
    })) << config.title;
  }
}

TEST_F(MainWindowTest, LayoutsResizeLimitAndCentreTheShownWindow) {
  ASSERT_TRUE(window.show());
  ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.gtkWindow())); }));
  // Until the server and GTK agree on `width` x `height` at (x, y).
  const auto settlesAt = [&](int width, int height, std::optional<std::pair<int, int>> at) {
    return waitFor([&] {
      const auto frame = serverGeometry(window.gtkWindow());
      return frame.width == width && frame.height == height &&
             window.innerSize() == app::LogicalSize{double(width), double(height)} &&
             (!at || (frame.x == at->first && frame.y == at->second));
    });
  };

  // The desk layout on the 1920 x 1080 screen of the tests: A = 1904 x 1008.
  ASSERT_TRUE(app::applyWindowLayout(finder, {1200, 800, 1200, 680, std::nullopt, std::nullopt}));
  // From the results below, this layout sets 1200 x 800 with a minimum of 1200 x 680 and no
  // maximum. The window is centred on the 1920 x 1080 screen: (1920 - 1200) / 2 = 360 and (1080 -
  // 800) / 2 = 140.
  ASSERT_TRUE(settlesAt(1200, 800, std::pair{360, 140}));
  // Resizing the shown window also reaches the page host.
  ASSERT_FALSE(host.resizes.empty());
  EXPECT_EQ(host.resizes.back(), (app::LogicalSize{1200, 800}));

  // 1000 x 600 is below the 1200 x 680 minimum in both directions, so both sides are clamped to
  // it.
  ASSERT_TRUE(window.setInnerSize({1000, 600}));  // the minimum holds
  EXPECT_TRUE(settlesAt(1200, 680, std::nullopt));
  ASSERT_TRUE(window.setInnerSize({1800, 1000}));  // no maximum
  EXPECT_TRUE(settlesAt(1800, 1000, std::nullopt));

  // Back to the fixed sign-in layout.
  ASSERT_TRUE(app::applyWindowLayout(finder, {900, 580, 900, 580, 900, 580}));
  // Size, minimum and maximum are all 900 x 580; centred at (1920 - 900) / 2 = 510 and (1080 -
  // 580) / 2 = 250.
  ASSERT_TRUE(settlesAt(900, 580, std::pair{510, 250}));
  ASSERT_TRUE(window.setInnerSize({1400, 900}));  // the maximum holds
  EXPECT_TRUE(settlesAt(900, 580, std::nullopt));
}

TEST_F(MainWindowTest, CloseRequestsHideTheWindowAndKeepIt) {
  ASSERT_TRUE(window.show());
  ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.gtkWindow())); }));

  // The close goes through the X server, so the count is waited for.
  sendDeleteWindow(window.gtkWindow());
  ASSERT_TRUE(waitFor([&] { return host.closeRequests == 1; }));
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.exists());

  ASSERT_TRUE(window.show());
  // Checked at once with no waiting, so requestClose reaches onCloseRequested synchronously.
  ASSERT_TRUE(window.requestClose());  // the page's close takes the same road
  EXPECT_EQ(host.closeRequests, 2);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.exists());
}

TEST_F(MainWindowTest, ReportsItsMonitor) {
  auto monitor = window.currentMonitor();
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(monitor->has_value());
  // The test display is 1920 x 1080 at scale 1.
  EXPECT_EQ((*monitor)->physicalWidth, 1920);
  EXPECT_EQ((*monitor)->physicalHeight, 1080);
  EXPECT_EQ((*monitor)->scaleFactor, 1);
}

}  // namespace
}  // namespace sevaro::platform::linux_os::gtk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing tests needs no display, so GTK is initialised only when tests will run; without a
  // display the run ends with 1.
  if (!GTEST_FLAG_GET(list_tests) && !gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "these tests need a display (run them under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
