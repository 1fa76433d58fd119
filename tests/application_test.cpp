#include "app/application.h"

#include <gtest/gtest.h>

#include "app/context.h"
#include "fakes/asset_fixture.h"
#include "fakes/fake_platform.h"

namespace sevaro::app {
namespace {

using testing::AssetFixture;
using testing::FakePlatform;

class Startup : public ::testing::Test {
 protected:
  AssetFixture assets{{"/index.html", "<!doctype html>"}, {"/assets/app.js", "x"}};
  FakePlatform platform;

  ContextBuilder builder() {
    return [this] {
      return buildContext({.assets = assets.table(), .serviceHost = "127.0.0.1:8443"});
    };
  }

  int run(const ContextBuilder& build) {
    ::testing::internal::CaptureStderr();
    const int status = runHost(platform, build);
    stderrText = ::testing::internal::GetCapturedStderr();
    return status;
  }

  std::string stderrText;
};

TEST_F(Startup, RunsInOrderAndLeavesTheWindowHiddenAndCentred) {
  EXPECT_EQ(run(builder()), 0);
  const std::vector<std::string> steps{"thread", "event loop", "run", "web runtime", "main window"};
  EXPECT_EQ(platform.steps, steps);
  EXPECT_EQ(platform.threadStackBytes, 8u * 1024 * 1024);
  EXPECT_EQ(platform.window.calls, std::vector<std::string>{"center"});
  EXPECT_FALSE(platform.window.visible);
  ASSERT_NE(platform.createdConfig, nullptr);
  EXPECT_EQ(platform.createdConfig->title, "Sevaro-座位预定管理系统");
  EXPECT_EQ(platform.createdConfig->innerSize, (LogicalSize{900, 580}));
  EXPECT_EQ(platform.createdConfig->minInnerSize, (LogicalSize{900, 580}));
  EXPECT_FALSE(platform.createdConfig->decorations);
  EXPECT_FALSE(platform.createdConfig->visibleAtStart);
  EXPECT_TRUE(platform.createdConfig->resizable);
  EXPECT_EQ(stderrText, "");
}

TEST_F(Startup, CentringFailureIsIgnored) {
  platform.window.failures["center"] = "no monitor";
  EXPECT_EQ(run(builder()), 0);
  EXPECT_FALSE(platform.exitCode);
}

TEST_F(Startup, ThreadThatCannotStartEndsStartUp) {
  platform.threadError = "Resource temporarily unavailable (os error 11)";
  EXPECT_EQ(run(builder()), kExitFailure);
  EXPECT_EQ(
      stderrText,
      "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)\n");
  EXPECT_EQ(platform.steps, std::vector<std::string>{"thread"});
}

TEST_F(Startup, ContextFailureExitsWith101) {
  struct Case {
    const char* name;
    ContextBuilder build;
  } cases[] = {
      {"no entry page",
       [this] {
         AssetFixture noEntry({{"/assets/app.js", "x"}});
         return buildContext({.assets = noEntry.table(), .serviceHost = "127.0.0.1:8443"});
       }},
      {"bad service host",
       [this] { return buildContext({.assets = assets.table(), .serviceHost = "127.0.0.1"}); }},
      {"throws",
       []() -> std::expected<AppContext, std::string> { throw std::runtime_error("boom"); }},
  };
  for (const auto& c : cases) {
    platform.steps.clear();
    EXPECT_EQ(run(c.build), kExitContextFailed) << c.name;
    EXPECT_TRUE(stderrText.starts_with("the generated context failed during creation")) << c.name;
    EXPECT_EQ(platform.steps, std::vector<std::string>{"thread"}) << c.name;
  }
}

TEST_F(Startup, EventLoopFailureIsFatal) {
  platform.loopError = "cannot open the display";
  EXPECT_EQ(run(builder()), kExitFailure);
  EXPECT_EQ(stderrText, "error while building the application: cannot open the display\n");
  EXPECT_FALSE(platform.windowCreated);
}

TEST_F(Startup, MissingWebRuntimeShowsADialogAndEnds) {
  platform.runtimeError = "the web view runtime is missing";
  EXPECT_EQ(run(builder()), kExitFailure);
  EXPECT_EQ(platform.dialogMessage, "the web view runtime is missing");
  EXPECT_FALSE(platform.windowCreated);
}

TEST(Context, ServesThePageFromTheAppOrigin) {
  AssetFixture assets({{"/index.html", "<!doctype html>"}});
  const std::string_view hashes[] = {"'sha256-X='"};
  auto context = buildContext(
      {.assets = assets.table(), .inlineScriptHashes = hashes, .serviceHost = "127.0.0.1:8443"});
  ASSERT_TRUE(context);
  EXPECT_EQ(context->page.startUrl, "sevaro://app/");
  EXPECT_EQ(context->page.appOrigin, "sevaro://app");
  EXPECT_EQ(context->page.injectedPolicy, "");
  auto page = context->assets.serve("/");
  ASSERT_TRUE(page);
  std::map<std::string, std::string> headers(page->headers.begin(), page->headers.end());
  EXPECT_NE(headers["Content-Security-Policy"].find("script-src 'self' 'sha256-X='"),
            std::string::npos);

  auto dev =
      buildContext({.assets = assets.table(), .serviceHost = "127.0.0.1:8443", .devServer = true});
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->page.startUrl, "http://127.0.0.1:1420/");
  EXPECT_EQ(dev->page.appOrigin, "http://127.0.0.1:1420");
  EXPECT_NE(dev->page.injectedPolicy.find("'unsafe-eval'"), std::string::npos);
}

using bridge::Json;

// Runs a test body inside the host's event loop, with the page host at hand.
class Running : public Startup {
 protected:
  void inLoop(const std::function<void()>& body) {
    platform.whileRunning = [&] {
      host = platform.host;
      platform.window.calls.clear();
      body();
    };
    run(builder());
  }

  Json call(const std::string& op, Json args = Json::object()) {
    const std::string message = Json{{"op", op}, {"args", args}}.dump();
    return Json::parse(host->handleBridgeMessage({"sevaro://app/", "sevaro://app", true}, message));
  }

  PageHost* host = nullptr;
};

TEST_F(Running, CloseRequestHidesAndRefuses) {
  inLoop([&] {
    platform.window.visible = true;
    EXPECT_FALSE(host->onCloseRequested(platform.window));
    EXPECT_FALSE(platform.window.visible);

    platform.window.failures["hide"] = "cannot hide";
    EXPECT_FALSE(host->onCloseRequested(platform.window));  // still refused
  });
}

TEST_F(Running, OffersTheHostCommandsAndPageServices) {
  inLoop([&] {
    EXPECT_EQ(call("load_token"), (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(call("save_token", {{"token", "abc"}}), (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(call("load_token")["value"], "abc");
    EXPECT_EQ(call("clear_token")["ok"], true);
    EXPECT_EQ(call("load_token")["value"], nullptr);

    EXPECT_EQ(call("apply_window_layout",
                   {{"width", 900}, {"height", 580}, {"minWidth", 900}, {"minHeight", 580}}),
              (Json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(platform.window.size, (LogicalSize{900, 580}));

    EXPECT_EQ(call("window.show")["ok"], true);
    EXPECT_TRUE(platform.window.visible);
    EXPECT_EQ(call("window.isVisible")["value"], true);
    EXPECT_EQ(call("window.toggleMaximize")["ok"], true);
    EXPECT_TRUE(platform.window.maximized);
    EXPECT_EQ(call("window.toggleMaximize")["ok"], true);
    EXPECT_FALSE(platform.window.maximized);
    EXPECT_EQ(call("window.close")["ok"], true);
    EXPECT_EQ(platform.window.calls.back(), "requestClose");
    EXPECT_EQ(call("window.innerSize")["value"], (Json{{"width", 900}, {"height", 580}}));
    EXPECT_EQ(call("window.theme")["value"], "dark");
    EXPECT_EQ(call("window.isDecorated")["value"], false);
    EXPECT_EQ(call("app.version")["value"], "0.1.0");
    EXPECT_EQ(call("app.identifier")["value"], "com.kelvantor.sevarodesk");
    EXPECT_EQ(call("window.currentMonitor")["value"], nullptr);
    EXPECT_EQ(call("updater.check")["error"], "operation updater.check is not available");
  });
}

TEST_F(Running, TokenStoreFailuresReachThePage) {
  inLoop([&] {
    platform.credentials.failure = credential::unavailableError("");
    EXPECT_EQ(call("load_token"),
              (Json{{"ok", false}, {"error", "credential storage unavailable"}}));
    EXPECT_EQ(call("save_token", {{"token", "t"}})["error"], "credential storage unavailable");
  });
}

TEST_F(Running, ProcessControlEndsOrRestartsTheLoop) {
  inLoop([&] {
    EXPECT_EQ(call("process.exit", {{"code", 3}})["ok"], true);
    EXPECT_EQ(platform.exitCode, 3);
    EXPECT_EQ(call("process.exit", {{"code", 1LL << 40}})["error"],
              "process.exit: argument code is out of range");
    EXPECT_EQ(call("process.restart")["ok"], true);
    EXPECT_TRUE(platform.restarted);
    EXPECT_EQ(platform.exitCode, 0);
  });
}

TEST_F(Running, ResizeIsSentToListeningPagesOnly) {
  inLoop([&] {
    host->onResized(platform.window, {1000, 700});
    EXPECT_TRUE(platform.window.deliveredEvents.empty());
    ASSERT_EQ(call("event.listen", {{"event", "window:resized"}, {"handler", 1}})["ok"], true);
    host->onResized(platform.window, {1000, 700});
    ASSERT_EQ(platform.window.deliveredEvents.size(), 1u);
    EXPECT_EQ(Json::parse(platform.window.deliveredEvents[0]),
              (Json{{"event", "window:resized"}, {"payload", {{"width", 1000}, {"height", 700}}}}));
    host->onDocumentChanged();
    host->onResized(platform.window, {1000, 700});
    EXPECT_EQ(platform.window.deliveredEvents.size(), 1u);
  });
}

}  // namespace
}  // namespace sevaro::app
