#include <gtest/gtest.h>

#include "bridge/dispatcher.h"
#include "bridge/event_hub.h"
#include "bridge/operations.h"

namespace sevaro::bridge {
namespace {

const Caller kApp{"sevaro://app/login", "sevaro://app", true};

// Every operation of the table gets a handler that echoes its arguments.
Dispatcher echoingDispatcher() {
  Dispatcher dispatcher("sevaro://app");
  for (const auto& operation : operationTable()) {
    EXPECT_TRUE(
        dispatcher.addHandler(operation.name, [](Json& args) -> CallResult { return args; }));
  }
  return dispatcher;
}

TEST(Permissions, AllowTheOperationsThePageUses) {
  Dispatcher dispatcher = echoingDispatcher();
  const char* allowed[] = {
      "save_token",
      "load_token",
      "clear_token",
      "window.show",
      "window.hide",
      "window.close",
      "window.minimize",
      "window.toggleMaximize",
      "window.unmaximize",
      "window.center",
      "window.startDragging",
      "window.isMaximized",
      "window.isMinimized",
      "window.isVisible",
      "window.isFocused",
      "window.innerSize",
      "window.outerSize",
      "window.innerPosition",
      "window.outerPosition",
      "window.scaleFactor",
      "window.title",
      "window.theme",
      "window.currentMonitor",
      "window.primaryMonitor",
      "window.availableMonitors",
      "window.list",
      "window.isFullscreen",
      "window.isDecorated",
      "window.isResizable",
      "window.isMaximizable",
      "window.isMinimizable",
      "window.isClosable",
      "window.isEnabled",
      "window.isAlwaysOnTop",
      "window.cursorPosition",
      "window.monitorFromPoint",
      "webview.list",
      "webview.position",
      "webview.size",
      "webview.toggleDevtools",
      "app.version",
      "app.identifier",
      "app.bundleType",
      "updater.check",
      "updater.download",
      "updater.install",
      "updater.downloadAndInstall",
      "process.exit",
      "process.restart",
      "event.unlisten",
  };
  for (const char* name : allowed) {
    const OperationSpec* spec = findOperation(name);
    ASSERT_NE(spec, nullptr) << name;
    EXPECT_TRUE(spec->allowed) << name;
    if (spec->args.empty()) {
      EXPECT_TRUE(dispatcher.dispatch(kApp, name, Json::object())) << name;
    }
  }
}

TEST(Permissions, RefuseWhatThePageMustNotDo) {
  Dispatcher dispatcher = echoingDispatcher();
  const char* refused[] = {
      "window.maximize",   "window.unminimize",     "window.setFocus",       "window.setMinSize",
      "window.setMaxSize", "window.setPosition",    "window.setDecorations", "window.create",
      "webview.create",    "window.setAlwaysOnTop", "window.setFullscreen",  "webview.navigate",
  };
  for (const char* name : refused) {
    auto result = dispatcher.dispatch(kApp, name, Json::object());
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), std::string("operation ") + name + " is not allowed");
  }
}

TEST(Dispatcher, RejectsUnknownAndUnavailableOperations) {
  Dispatcher dispatcher("sevaro://app");
  ASSERT_TRUE(dispatcher.addHandler("app.version", [](Json&) -> CallResult { return "0.1.0"; }));

  struct Case {
    const char* operation;
    const char* error;
  } cases[] = {
      {"window.fly", "unknown operation: window.fly"},
      {"", "unknown operation: "},
      {"fs.readFile", "unknown operation: fs.readFile"},
      {"updater.check", "operation updater.check is not available"},
      {"window.maximize", "operation window.maximize is not allowed"},
  };
  for (const auto& c : cases) {
    auto result = dispatcher.dispatch(kApp, c.operation, Json::object());
    ASSERT_FALSE(result) << c.operation;
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_EQ(*dispatcher.dispatch(kApp, "app.version", nullptr), "0.1.0");
}

TEST(Dispatcher, ChecksArgumentsBeforeTheHandlerRuns) {
  Dispatcher dispatcher("sevaro://app");
  int runs = 0;
  for (const char* name :
       {"apply_window_layout", "save_token", "event.listen", "process.exit", "event.emit"}) {
    ASSERT_TRUE(dispatcher.addHandler(name, [&runs](Json&) -> CallResult {
      ++runs;
      return nullptr;
    }));
  }
  const Json layout = {{"width", 900}, {"height", 580}, {"minWidth", 900}, {"minHeight", 580}};
  const auto with = [&](const char* key, Json value) {
    Json args = layout;
    args[key] = std::move(value);
    return args;
  };
  Json withoutMinHeight = layout;
  withoutMinHeight.erase("minHeight");

  struct Case {
    const char* name;
    const char* operation;
    Json args;
    const char* error;  // empty: accepted
  } cases[] = {
      {"layout", "apply_window_layout", layout, ""},
      {"null maxima", "apply_window_layout", with("maxWidth", nullptr), ""},
      {"fractional size", "apply_window_layout", with("width", 900.5), ""},
      {"missing minHeight", "apply_window_layout", withoutMinHeight,
       "apply_window_layout: missing required argument minHeight"},
      {"width as text", "apply_window_layout", with("width", "900"),
       "apply_window_layout: argument width must be a number, got string"},
      {"null width", "apply_window_layout", with("width", nullptr),
       "apply_window_layout: argument width must be a number, got null"},
      {"maxHeight as boolean", "apply_window_layout", with("maxHeight", true),
       "apply_window_layout: argument maxHeight must be a number, got boolean"},
      {"token missing", "save_token", Json::object(),
       "save_token: missing required argument token"},
      {"token as number",
       "save_token",
       {{"token", 42}},
       "save_token: argument token must be a string, got number"},
      {"token as object",
       "save_token",
       {{"token", {{"a", 1}}}},
       "save_token: argument token must be a string, got object"},
      {"arguments as array", "save_token", Json::array({"t"}),
       "save_token: arguments must be a JSON object"},
      {"extra arguments ignored", "save_token", {{"token", "t"}, {"other", 1}}, ""},
      {"handler id fractional",
       "event.listen",
       {{"event", "e"}, {"handler", 1.5}},
       "event.listen: argument handler must be an integer, got number"},
      {"exit without code", "process.exit", Json::object(), ""},
      {"emit with any payload", "event.emit", {{"event", "e"}, {"payload", {1, "x"}}}, ""},
  };
  int accepted = 0;
  for (const auto& c : cases) {
    auto result = dispatcher.dispatch(kApp, c.operation, c.args);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(result) << c.name << ": " << (result ? "" : result.error());
      ++accepted;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
    }
  }
  EXPECT_EQ(runs, accepted);  // refused calls never reach their handler
}

TEST(Dispatcher, AcceptsCallsOnlyFromTheAppsMainFrame) {
  Dispatcher dispatcher("sevaro://app");
  ASSERT_TRUE(dispatcher.addHandler("load_token", [](Json&) -> CallResult { return "secret"; }));
  struct Case {
    const char* name;
    Caller caller;
    bool accepted;
  } cases[] = {
      {"app main frame", kApp, true},
      {"sub-frame", {"sevaro://app/", "sevaro://app", false}, false},
      {"other origin", {"sevaro://app/", "https://evil.example", true}, false},
      {"page navigated away", {"https://evil.example/", "sevaro://app", true}, false},
      {"other host of the scheme", {"sevaro://other/", "sevaro://other", true}, false},
      {"no page", {"", "sevaro://app", true}, false},
  };
  for (const auto& c : cases) {
    auto result = dispatcher.dispatch(c.caller, "load_token", Json::object());
    EXPECT_EQ(result.has_value(), c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(result.error(),
                "load_token: refused, calls are accepted only from the main frame of sevaro://app");
    }
  }
}

TEST(Dispatcher, AnswersRawMessages) {
  Dispatcher dispatcher("sevaro://app");
  ASSERT_TRUE(
      dispatcher.addHandler("save_token", [](Json& args) -> CallResult { return args["token"]; }));
  struct Case {
    const char* message;
    const char* reply;
  } cases[] = {
      {R"({"id":1,"op":"save_token","args":{"token":"t"}})", R"({"ok":true,"value":"t"})"},
      {R"({"op":"save_token"})",
       R"({"error":"save_token: missing required argument token","ok":false})"},
      {"not json", R"({"error":"malformed bridge call","ok":false})"},
      {R"({"op":7})", R"({"error":"malformed bridge call","ok":false})"},
      {R"(["save_token"])", R"({"error":"malformed bridge call","ok":false})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dispatcher.handleMessage(kApp, c.message), c.reply) << c.message;
}

TEST(Dispatcher, HandlersOnlyForKnownOperationsOnce) {
  Dispatcher dispatcher("sevaro://app");
  EXPECT_FALSE(dispatcher.addHandler("window.fly", [](Json&) -> CallResult { return nullptr; }));
  EXPECT_TRUE(dispatcher.addHandler("window.show", [](Json&) -> CallResult { return nullptr; }));
  EXPECT_FALSE(dispatcher.addHandler("window.show", [](Json&) -> CallResult { return nullptr; }));
}

TEST(Origin, IsSchemeAndAuthority) {
  struct Case {
    const char* uri;
    const char* origin;
  } cases[] = {
      {"sevaro://app/login?x=1", "sevaro://app"},
      {"SEVARO://APP/", "sevaro://app"},
      {"sevaro://app", "sevaro://app"},
      {"http://127.0.0.1:1420/", "http://127.0.0.1:1420"},
      {"https://user@host/", ""},
      {"about:blank", ""},
      {"", ""},
      {"://x/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(originOf(c.uri), c.origin) << c.uri;
}

TEST(EventHub, SendsOnlyListenedEventsUntilReset) {
  std::vector<std::string> sent;
  EventHub hub([&](const std::string& message) { sent.push_back(message); });
  Dispatcher dispatcher("sevaro://app");
  ASSERT_TRUE(hub.addHandlers(dispatcher));

  hub.emit("window:resized", {{"width", 1}, {"height", 2}});
  EXPECT_TRUE(sent.empty());

  ASSERT_TRUE(
      dispatcher.dispatch(kApp, "event.listen", {{"event", "window:resized"}, {"handler", 3}}));
  ASSERT_TRUE(
      dispatcher.dispatch(kApp, "event.listen", {{"event", "window:resized"}, {"handler", 4}}));
  hub.emit("window:resized", {{"width", 1}, {"height", 2}});
  hub.emit("other", 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Json::parse(sent[0]),
            (Json{{"event", "window:resized"}, {"payload", {{"width", 1}, {"height", 2}}}}));

  ASSERT_TRUE(
      dispatcher.dispatch(kApp, "event.unlisten", {{"event", "window:resized"}, {"eventId", 3}}));
  EXPECT_TRUE(hub.isListened("window:resized"));  // handler 4 still listens
  ASSERT_TRUE(
      dispatcher.dispatch(kApp, "event.unlisten", {{"event", "window:resized"}, {"eventId", 4}}));
  EXPECT_FALSE(hub.isListened("window:resized"));

  ASSERT_TRUE(dispatcher.dispatch(kApp, "event.listen", {{"event", "ping"}, {"handler", 5}}));
  ASSERT_TRUE(dispatcher.dispatch(kApp, "event.emit", {{"event", "ping"}, {"payload", "p"}}));
  ASSERT_TRUE(dispatcher.dispatch(kApp, "event.emitTo", {{"target", "main"}, {"event", "ping"}}));
  ASSERT_TRUE(dispatcher.dispatch(kApp, "event.emitTo", {{"target", "other"}, {"event", "ping"}}));
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(Json::parse(sent[1])["payload"], "p");
  EXPECT_EQ(Json::parse(sent[2])["payload"], nullptr);

  hub.reset();  // a new document
  hub.emit("ping", 1);
  EXPECT_EQ(sent.size(), 3u);
}

}  // namespace
}  // namespace sevaro::bridge
