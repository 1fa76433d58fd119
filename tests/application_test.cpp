/*
 * Tests runHost and buildContext against FakePlatform, which records start-up steps, window calls,
 * delivered events and exit codes. Startup builds a context from an AssetFixture and runs the host
 * while capturing standard error. Running adds a hook that runs a test body inside the event loop,
 * and a call helper that sends a bridge message as the main frame and spins the fake loop until
 * the answer arrives. Updating adds a scripted update server, a signing key and a log folder in a
 * scratch directory. The host pointer is set only inside inLoop, so bridge calls must run there.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>

#include "app/context.h"
#include "app/identity.h"
#include "bridge/page_scripts.h"
#include "fakes/asset_fixture.h"
#include "fakes/fake_platform.h"
#include "updater_test_support.h"

namespace sevaro::app {
namespace {

using testing::AssetFixture;
using testing::FakePlatform;

class Startup : public ::testing::Test {
 protected:
  // The entry page is included because a table without "/index.html" fails to build, as the "no
  // entry page" case below shows.
  AssetFixture assets{{"/index.html", "<!doctype html>"}, {"/assets/app.js", "x"}};
  FakePlatform platform;

  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G'};
  // Two spans over the same four bytes, which is why the start-up test expects two icon images.
  const std::span<const unsigned char> icon[2] = {kPng, kPng};

  // Returns a builder rather than a context, so runHost decides when the context is built. The
  // lambda captures `this`, so updatePublicKey is read at build time, after a derived fixture or
  // test has changed it.
  ContextBuilder builder() {
    return [this] {
      return buildContext({.assets = assets.table(),
                           .serviceHost = "127.0.0.1:8443",
                           .updatePublicKey = updatePublicKey,
                           .icon = icon});
    };
  }

  int run(const ContextBuilder& build) {
    ::testing::internal::CaptureStderr();
    // Standard error is captured around the whole run, so stderrText holds only what this run
    // printed.
    const int status = runHost(platform, build);
    stderrText = ::testing::internal::GetCapturedStderr();
    return status;
  }

  std::string stderrText;
  // Empty unless the Updating fixture sets it; ABuildWithoutAKey clears it again.
  std::string updatePublicKey;
};

TEST_F(Startup, RunsInOrderAndLeavesTheWindowHiddenAndCentred) {
  EXPECT_EQ(run(builder()), 0);
  // The exact start-up order: the host thread first, the single-instance check before the event
  // loop, and the tray last.
  const std::vector<std::string> steps{
      "thread", "single instance", "event loop", "run", "web runtime",
      "icon",   "main window",     "tray"};
  EXPECT_EQ(platform.steps, steps);
  EXPECT_EQ(platform.iconImageCount, 2u);
  EXPECT_EQ(platform.trayTooltip, "点餐管理系统");
  // 8 * 1024 * 1024 bytes, the same 8MiB named in the thread-failure message below.
  EXPECT_EQ(platform.threadStackBytes, 8u * 1024 * 1024);
  // Centring is the only window call during start-up, and the window stays hidden.
  EXPECT_EQ(platform.window.calls, std::vector<std::string>{"center"});
  EXPECT_FALSE(platform.window.visible);
  EXPECT_EQ(stderrText, "");
}

TEST_F(Startup, ASecondInstanceHandsOverAndEndsBeforeTheEventLoop) {
  // As the handed-over second instance, the host stops after the single-instance step, returns 0
  // and never creates a window.
  platform.role = single_instance::Role::HandedOver;
  EXPECT_EQ(run(builder()), 0);
  EXPECT_EQ(platform.steps, (std::vector<std::string>{"thread", "single instance"}));
  EXPECT_FALSE(platform.windowCreated);
  EXPECT_EQ(stderrText, "");
}

TEST_F(Startup, AnIconThatCannotBeCreatedEndsStartUp) {
  platform.trayError = "no menu";
  EXPECT_EQ(run(builder()), kExitFailure);
  // The tray's error text reaches standard error behind a fixed prefix.
  EXPECT_EQ(stderrText, "Failed to setup app: no menu\n");
}

TEST_F(Startup, CentringFailureIsIgnored) {
  platform.window.failures["center"] = "no monitor";
  EXPECT_EQ(run(builder()), 0);
  // The run still returns 0, and no exit code is recorded through the platform.
  EXPECT_FALSE(platform.exitCode);
}

TEST_F(Startup, ThreadThatCannotStartEndsStartUp) {
  platform.threadError = "Resource temporarily unavailable (os error 11)";
  EXPECT_EQ(run(builder()), kExitFailure);
  EXPECT_EQ(
      stderrText,
      "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)\n");
  // A thread failure stops start-up before any other step.
  EXPECT_EQ(platform.steps, std::vector<std::string>{"thread"});
}

// The builder failing, returning an error or throwing all end with kExitContextFailed after only
// the thread step.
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
    // The platform is shared across the runs of the loop, so the steps are cleared for each case.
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
  // When the event loop cannot be built, no window is made.
  EXPECT_FALSE(platform.windowCreated);
}

TEST_F(Startup, MissingWebRuntimeShowsADialogAndEnds) {
  platform.runtimeError = "the web view runtime is missing";
  EXPECT_EQ(run(builder()), kExitFailure);
  // A missing web runtime is shown to the user in a dialog before the host ends.
  EXPECT_EQ(platform.dialogMessage, "the web view runtime is missing");
  EXPECT_FALSE(platform.windowCreated);
}

TEST(Context, ServesThePageFromTheAppOrigin) {
  AssetFixture assets({{"/index.html", "<!doctype html>"}});
  const std::string_view hashes[] = {"'sha256-X='"};
  // The inline-script hashes are added to the page's Content-Security-Policy script-src next to
  // 'self'.
  auto context = buildContext(
      {.assets = assets.table(), .inlineScriptHashes = hashes, .serviceHost = "127.0.0.1:8443"});
  ASSERT_TRUE(context);
  EXPECT_EQ(context->page.startUrl, "sevaro://app/");
  EXPECT_EQ(context->page.appOrigin, "sevaro://app");
  // The production context injects no policy, while the dev-server context below injects one that
  // allows 'unsafe-eval'.
  EXPECT_EQ(context->page.injectedPolicy, "");
  auto page = context->assets.serve("/");
  ASSERT_TRUE(page);
  // The headers are copied into a map so they can be looked up by name.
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
    // The hook captures the host and clears the start-up "center" call, so assertions see only
    // calls the body makes. Captures by reference are sound because run() returns before inLoop
    // does.
    platform.whileRunning = [&] {
      host = platform.host;
      platform.window.calls.clear();
      body();
    };
    run(builder());
  }

  // Sends a call as the page's main frame does and runs the loop until it is answered.
  Json call(const std::string& op, Json args = Json::object()) {
    // The bridge message has the shape {"op": name, "args": object}.
    const std::string message = Json{{"op", op}, {"args", args}}.dump();
    std::optional<Json> answer;
    host->handleBridgeMessage({"sevaro://app/", "sevaro://app", true}, message,
                              [&](std::string& text) { answer = Json::parse(text); });
    // If the loop stops without an answer, the failure is reported and a null Json is returned.
    EXPECT_TRUE(platform.loop.runUntil([&] { return answer.has_value(); })) << op;
    return answer.value_or(Json());
  }

  // The envelope every successful call returns.
  static Json resolved(Json value) { return {{"ok", true}, {"value", std::move(value)}}; }

  PageHost* host = nullptr;
};

TEST_F(Running, CloseRequestHidesAndRefuses) {
  inLoop([&] {
    platform.window.visible = true;
    // Closing hides the window and refuses the close; refusal holds even when hiding fails.
    EXPECT_FALSE(host->onCloseRequested(platform.window));
    EXPECT_FALSE(platform.window.visible);

    platform.window.failures["hide"] = "cannot hide";
    EXPECT_FALSE(host->onCloseRequested(platform.window));  // still refused
  });
}

TEST_F(Running, TheIconAndASecondStartActOnTheMainWindow) {
  inLoop([&] {
    platform.window.visible = true;
    // A left release on the tray icon toggles the visible window to hidden.
    platform.trayEvents->onPointer(tray::PointerEvent::LeftRelease);
    EXPECT_FALSE(platform.window.visible);

    platform.window.minimized = true;
    platform.window.calls.clear();
    platform.onHandover({.workingDirectory = "/home/u", .arguments = {"sevaro", "--x"}});
    // A second start shows, unminimizes and focuses the window, in that order.
    EXPECT_EQ(platform.window.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
    EXPECT_TRUE(platform.window.visible);
    EXPECT_FALSE(platform.window.minimized);

    platform.trayEvents->onMenuItem("quit");
  });
  // The quit menu item ends the loop with exit code 0, recorded as the last step.
  EXPECT_EQ(platform.exitCode, 0);
  EXPECT_EQ(platform.steps.back(), "exit 0");
}

TEST_F(Running, OffersTheHostCommandsAndPageServices) {
  inLoop([&] {
    // A token round trip: no token at first, then the saved value, then none after clearing.
    EXPECT_EQ(call("load_token"), resolved(nullptr));
    EXPECT_EQ(call("save_token", {{"token", "abc"}}), resolved(nullptr));
    EXPECT_EQ(call("load_token"), resolved("abc"));
    EXPECT_EQ(call("clear_token"), resolved(nullptr));
    EXPECT_EQ(call("load_token"), resolved(nullptr));

    EXPECT_EQ(call("apply_window_layout",
                   {{"width", 1000}, {"height", 700}, {"minWidth", 900}, {"minHeight", 580}}),
              resolved(nullptr));
    // The layout sets both the size and the minimum size in one call.
    EXPECT_EQ(platform.window.size, (LogicalSize{1000, 700}));
    EXPECT_EQ(platform.window.minSize, (LogicalSize{900, 580}));

    EXPECT_EQ(call("window.show"), resolved(nullptr));
    EXPECT_TRUE(platform.window.visible);
    EXPECT_EQ(call("window.isVisible"), resolved(true));
    EXPECT_EQ(call("window.toggleMaximize"), resolved(nullptr));
    EXPECT_TRUE(platform.window.maximized);
    EXPECT_EQ(call("window.toggleMaximize"), resolved(nullptr));
    EXPECT_FALSE(platform.window.maximized);
    EXPECT_EQ(call("window.setSize", {{"width", 1100}, {"height", 750}}), resolved(nullptr));
    EXPECT_EQ(call("window.innerSize"), resolved({{"width", 1100}, {"height", 750}}));
    EXPECT_EQ(call("window.close"), resolved(nullptr));
    EXPECT_EQ(platform.window.calls.back(), "requestClose");
    // currentMonitor answers null until the fake reports a monitor.
    EXPECT_EQ(call("window.currentMonitor"), resolved(nullptr));
    platform.window.monitor = MonitorInfo{"screen", 0, 0, 1920, 1080, 1.25};
    EXPECT_EQ(call("window.currentMonitor")["value"]["size"],
              (Json{{"width", 1920}, {"height", 1080}}));
  });
}

TEST_F(Running, WindowOperationsFailClearlyWithoutTheWindow) {
  inLoop([&] {
    platform.windowCreated = false;
    // Window operations and apply_window_layout report an absent window with different messages.
    EXPECT_EQ(call("window.show")["error"], "window main does not exist");
    EXPECT_EQ(
        call("apply_window_layout",
             {{"width", 900}, {"height", 580}, {"minWidth", 900}, {"minHeight", 580}})["error"],
        "主窗口不存在");
  });
}

// What the platform offers beyond the page's needs is refused, and nothing happens.
TEST_F(Running, RefusesWhatThePageMustNotDo) {
  inLoop([&] {
    struct Case {
      const char* operation;
      const char* error;
    } cases[] = {
        {"window.maximize", "operation window.maximize is not allowed"},
        {"window.setFullscreen", "operation window.setFullscreen is not allowed"},
        {"window.setMinSize", "operation window.setMinSize is not allowed"},
        {"window.setPosition", "operation window.setPosition is not allowed"},
        {"window.create", "operation window.create is not allowed"},
        {"webview.navigate", "operation webview.navigate is not allowed"},
        {"fs.readTextFile", "unknown operation: fs.readTextFile"},
        {"shell.open", "unknown operation: shell.open"},
    };
    for (const auto& c : cases) {
      // Every case gets the same arguments, so a refusal cannot come from missing arguments. The
      // two error forms separate known but disallowed operations from unknown ones.
      EXPECT_EQ(call(c.operation, {{"width", 10}, {"height", 10}, {"url", "https://x.invalid/"}}),
                (Json{{"ok", false}, {"error", c.error}}))
          << c.operation;
    }
    // No window call was made, so none of the refused operations reached the window.
    EXPECT_TRUE(platform.window.calls.empty());
  });
}

// The page's own scripts (the bridge and the drag regions) call the host by
// name; each of those names must be one the host answers.
TEST_F(Running, AnswersEveryOperationThePageScriptsCall) {
  inLoop([&] {
    std::set<std::string> called;
    // Captures a single-quoted dotted name with one of five prefixes. For example,
    // 'window.startDragging' yields window.startDragging.
    const std::regex quotedName(R"re('((?:window|webview|event|app|process)\.[A-Za-z]+)')re");
    for (std::string_view script : {bridge::kPageBridgeScript, bridge::kDragRegionScript}) {
      const std::string text(script);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), quotedName);
           it != std::sregex_iterator(); ++it) {
        called.insert((*it)[1].str());
      }
    }
    // These checks keep the test from passing vacuously if the pattern matched nothing.
    ASSERT_TRUE(called.contains("window.startDragging"));
    ASSERT_TRUE(called.contains("event.listen"));
    for (const auto& name : called) {
      const Json answer = call(name);
      // A failure other than "unknown" or "not allowed", such as a missing argument, still shows
      // that the host answers the name.
      if (answer["ok"] == true) continue;
      const std::string error = answer["error"];
      EXPECT_FALSE(error.starts_with("unknown operation") || error.ends_with("is not allowed"))
          << name << ": " << error;
    }
  });
}

TEST_F(Running, TokenStoreFailuresReachThePage) {
  inLoop([&] {
    // The fake store's refusal reaches the page as a message, not as a crash.
    platform.credentials.fail(credential::refusedError("access denied"));
    EXPECT_EQ(
        call("load_token"),
        (Json{{"ok", false}, {"error", "credential storage refused the request: access denied"}}));
    EXPECT_EQ(call("save_token", {{"token", "t"}})["error"],
              "credential storage refused the request: access denied");
  });
}

// A keyring that waits on an unlock prompt: the window keeps answering meanwhile.
TEST_F(Running, AWaitingKeyringHoldsUpNoWindowOperation) {
  inLoop([&] {
    // Waits for the start-up probe first, so that hold() applies to the page's load_token and not
    // to the probe.
    platform.credentials.waitForCalls(1);  // the start-up probe
    platform.credentials.hold();
    std::optional<Json> token;
    // Sent directly rather than through call(), which would spin the loop until this held request
    // is answered.
    host->handleBridgeMessage({"sevaro://app/", "sevaro://app", true}, R"({"op":"load_token"})",
                              [&](std::string& text) { token = Json::parse(text); });
    EXPECT_EQ(call("window.show"), resolved(nullptr));
    EXPECT_EQ(call("window.isVisible"), resolved(true));
    // The window calls were answered while the token request was still waiting.
    EXPECT_FALSE(token);
    platform.credentials.release();
    ASSERT_TRUE(platform.loop.runUntil([&] { return token.has_value(); }));
    EXPECT_EQ(*token, resolved(nullptr));
  });
}

TEST_F(Running, ProcessControlEndsOrRestartsTheLoop) {
  inLoop([&] {
    EXPECT_EQ(call("process.exit", {{"code", 3}}), resolved(nullptr));
    EXPECT_EQ(platform.exitCode, 3);
    // 2^40 does not fit the exit-code range and is refused, leaving the earlier code 3 unchanged.
    EXPECT_EQ(call("process.exit", {{"code", 1LL << 40}})["error"],
              "process.exit: argument code is out of range");
    EXPECT_EQ(call("process.restart"), resolved(nullptr));
    EXPECT_TRUE(platform.restarted);
    // A restart records itself and sets the exit code to 0.
    EXPECT_EQ(platform.exitCode, 0);
  });
}

TEST_F(Running, ResizeIsSentToListeningPagesOnly) {
  inLoop([&] {
    host->onResized(platform.window, {1000, 700});
    // Before event.listen, resizes are not delivered to the page.
    EXPECT_TRUE(platform.window.deliveredEvents.empty());
    ASSERT_EQ(call("event.listen", {{"event", "window:resized"}, {"handler", 1}}), resolved(1));
    host->onResized(platform.window, {1000, 700});
    ASSERT_EQ(platform.window.deliveredEvents.size(), 1u);
    EXPECT_EQ(Json::parse(platform.window.deliveredEvents[0]),
              (Json{{"event", "window:resized"}, {"payload", {{"width", 1000}, {"height", 700}}}}));
    // A document change drops the page's listeners, so the next resize is not delivered.
    host->onDocumentChanged();
    host->onResized(platform.window, {1000, 700});
    EXPECT_EQ(platform.window.deliveredEvents.size(), 1u);
  });
}

TEST_F(Running, AClickedNoticeBringsTheHiddenWindowBackAndTellsThePageItsKey) {
  inLoop([&] {
    ASSERT_EQ(call("event.listen", {{"event", "notice:activated"}, {"handler", 1}}), resolved(1));
    EXPECT_EQ(call("notice.show", {{"key", "table-7"}, {"title", "A7"}, {"body", "到店"}}),
              resolved(true));
    platform.window.visible = false;
    platform.window.minimized = true;
    platform.window.calls.clear();
    // Clicking a notice brings the window back the same way a second start does, and sends the
    // notice's key to the listening page.
    platform.notifier.click("table-7");
    EXPECT_EQ(platform.window.calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
    EXPECT_TRUE(platform.window.visible);
    ASSERT_EQ(platform.window.deliveredEvents.size(), 1u);
    EXPECT_EQ(Json::parse(platform.window.deliveredEvents[0]),
              (Json{{"event", "notice:activated"}, {"payload", {{"key", "table-7"}}}}));
  });
}

// The page's update operations against a scripted update server, with keys made
// by the minisign tool.
class Updating : public Running {
 protected:
  static constexpr const char* kManifestUrl = "https://127.0.0.1:8443/sevaro-updates/latest.json";
  static constexpr const char* kPackageUrl = "https://127.0.0.1:8443/sevaro-updates/sevaro-9.9.9";

  // The key lives in the scratch folder, and its public half is set before inLoop so the builder
  // reads it.
  Updating() : key(scratch.path()) {
    updatePublicKey = key.publicKeyBase64();
    platform.logRoot = scratch.path() / "state";
  }

  std::string logText() const {
    // The log file sits under logRoot, in the identifier's folder.
    return updater::testing::readFile(scratch.path() / "state" / kIdentifier / kLogFileName);
  }

  // Publishes `package` as version 9.9.9, signed over `signedBytes`.
  void publish(const std::string& package, const std::string& signedBytes) {
    // The signature covers signedBytes while the server sends package, so passing two different
    // strings produces a tampered update.
    const auto file = scratch.path() / "package";
    updater::testing::writeFile(file, signedBytes);
    const std::string signature = key.sign(file, "sevaro 9.9.9");
    const Json manifest = {
        {"version", "9.9.9"},
        {"notes", "新功能"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", kPackageUrl}, {"signature", updater::testing::toBase64(signature)}}}}}};
    platform.updateClient.serve(kManifestUrl, {200, manifest.dump()});
    platform.updateClient.serve(kPackageUrl, {200, package});
  }

  // The download events the page received, in order.
  std::vector<Json> downloadEvents() const {
    // Only updater:download messages are kept, in delivery order.
    std::vector<Json> events;
    for (const auto& text : platform.window.deliveredEvents) {
      const Json message = Json::parse(text);
      if (message["event"] == "updater:download") events.push_back(message["payload"]);
    }
    return events;
  }

  updater::testing::Scratch scratch;
  updater::testing::MinisignKey key;
};

TEST_F(Updating, CheckAnswersNothingNewerOrTheRecord) {
  inLoop([&] {
    // No manifest is served yet, so the check fails to connect.
    EXPECT_NE(call("updater.check")["error"].get<std::string>().find("could not connect"),
              std::string::npos);
    platform.updateClient.serve(kManifestUrl, {204, ""});
    // Both a 204 answer and a manifest with the running version answer null, meaning nothing
    // newer.
    EXPECT_EQ(call("updater.check"), resolved(nullptr));
    const Json same = {{"version", kVersion}, {"url", kPackageUrl}, {"signature", "unused"}};
    platform.updateClient.serve(kManifestUrl, {200, same.dump()});
    EXPECT_EQ(call("updater.check"), resolved(nullptr));

    publish("new program", "new program");
    const Json record = call("updater.check")["value"];
    EXPECT_GT(record["rid"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(record["version"], "9.9.9");
    EXPECT_EQ(record["currentVersion"], kVersion);
    EXPECT_EQ(record["body"], "新功能");
    // The manifest has no date, so the record carries none.
    EXPECT_FALSE(record.contains("date"));
    EXPECT_EQ(record["rawJson"]["version"], "9.9.9");
    EXPECT_EQ(record["bundleType"], "bin");
    EXPECT_EQ(call("app.bundleType"), resolved("bin"));
  });
}

TEST_F(Updating, InstallReportsProgressThenStartsTheNewCopyAndExits) {
  inLoop([&] {
    ASSERT_EQ(call("event.listen", {{"event", "updater:download"}, {"handler", 1}}), resolved(1));
    publish("new program", "new program");
    const auto rid = call("updater.check")["value"]["rid"];
    EXPECT_EQ(call("updater.downloadAndInstall", {{"rid", rid}}), resolved(nullptr));
    EXPECT_EQ(platform.updateInstaller.installedPackages(),
              std::vector<std::string>{"new program"});
    EXPECT_EQ(platform.startedCopy, std::filesystem::path("/opt/sevaro/sevaro"));
    EXPECT_EQ(platform.exitCode, 0);
    const std::vector<Json> expected = {
        {{"event", "Started"}, {"data", {{"contentLength", 11}}}},
        {{"event", "Progress"}, {"data", {{"chunkLength", 5}}}},
        {{"event", "Progress"}, {"data", {{"chunkLength", 6}}}},
        {{"event", "Finished"}},
    };
    // The events may arrive after the call has been answered, so the loop runs until all four are
    // in.
    ASSERT_TRUE(platform.loop.runUntil([&] { return downloadEvents().size() == expected.size(); }));
    EXPECT_EQ(downloadEvents(), expected);
    // The update was consumed.
    EXPECT_NE(call("updater.downloadAndInstall", {{"rid", rid}})["error"].get<std::string>().find(
                  "no update is held"),
              std::string::npos);
  });
}

TEST_F(Updating, ATamperedOrUnknownUpdateInstallsNothingAndKeepsRunning) {
  inLoop([&] {
    // The served bytes differ from the signed bytes, so signature checking must refuse the
    // install.
    publish("tampered program", "new program");
    const auto rid = call("updater.check")["value"]["rid"];
    const std::string error = call("updater.downloadAndInstall", {{"rid", rid}})["error"];
    EXPECT_NE(error.find("9.9.9 was not installed"), std::string::npos) << error;

    const auto declined = call("updater.check")["value"]["rid"];
    // Closing discards the held update, so a later install finds nothing held.
    EXPECT_EQ(call("updater.close", {{"rid", declined}}), resolved(nullptr));
    EXPECT_NE(
        call("updater.downloadAndInstall", {{"rid", declined}})["error"].get<std::string>().find(
            "no update is held"),
        std::string::npos);
    // A rid given as a string is refused by type before any lookup.
    EXPECT_EQ(call("updater.downloadAndInstall", {{"rid", "1"}})["error"],
              "updater.downloadAndInstall: argument rid must be an integer, got string");

    EXPECT_TRUE(platform.updateInstaller.installedPackages().empty());
    EXPECT_FALSE(platform.startedCopy);
    EXPECT_FALSE(platform.exitCode);
  });
}

// The page gets the kind of each failure first, for its own words; the log
// (and standard error) gets the whole reason.
TEST_F(Updating, FailuresNameTheirKindToThePageAndTheirReasonToTheLog) {
  inLoop([&] {
    const std::string offline = call("updater.check")["error"];
    // Each error begins with a kind tag such as network:, http-404: or signature:, followed by the
    // reason.
    EXPECT_TRUE(offline.starts_with("network: the request to ")) << offline;

    platform.updateClient.serve(kManifestUrl, {404, "文件不存在"});
    const std::string missing = call("updater.check")["error"];
    EXPECT_TRUE(missing.starts_with("http-404: ")) << missing;

    publish("tampered program", "new program");
    const auto rid = call("updater.check")["value"]["rid"];
    const std::string tampered = call("updater.downloadAndInstall", {{"rid", rid}})["error"];
    EXPECT_TRUE(tampered.starts_with("signature: the update 9.9.9 was not installed")) << tampered;
  });
  // The log is read after the loop ends, when the run has finished writing.
  const std::string log = logText();
  EXPECT_NE(log.find("Z [updater] updater.check failed [network]: the request to " +
                     std::string(kManifestUrl) + " failed: could not connect"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[updater] updater.check failed [http-404]: the update endpoint"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[updater] updater.downloadAndInstall failed [signature]: the update 9.9.9"),
            std::string::npos)
      << log;
  EXPECT_NE(stderrText.find("[updater] updater.downloadAndInstall failed [signature]"),
            std::string::npos);
}

TEST_F(Updating, ABuildWithoutAKeySaysSo) {
  // With no public key, checking fails with its own kind even though an update is published.
  updatePublicKey.clear();
  inLoop([&] {
    publish("new program", "new program");
    const std::string error = call("updater.check")["error"];
    EXPECT_TRUE(error.starts_with("no-update-key: ")) << error;
  });
}

TEST_F(Updating, CancelAnswersWhetherADownloadWasStopped) {
  inLoop([&] {
    publish("new program", "new program");
    const auto rid = call("updater.check")["value"]["rid"];
    // Cancel answers false when no download is running.
    EXPECT_EQ(call("updater.cancel", {{"rid", rid}}), resolved(false)) << "nothing downloads yet";
    EXPECT_EQ(call("updater.cancel", {{"rid", "1"}})["error"],
              "updater.cancel: argument rid must be an integer, got string");
  });
}

}  // namespace
}  // namespace sevaro::app
