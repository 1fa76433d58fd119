/*
 * Exercises the bridge dispatcher the way the transport drives it. Each test registers handlers
 * with add or addAsync, then sends JSON call messages through handleMessage. Answers come back
 * through a FakeLoop, so the fixture runs the loop until an answer arrives. The parsed answer is
 * compared with an {"ok","value"} or {"ok","error"} envelope. The cases cover registration rules,
 * argument checks made before a handler runs, which callers are accepted, malformed messages,
 * handlers that throw, Reply objects answered later from other threads, originOf, and the event
 * operations an EventHub adds to the same dispatcher.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>

#include "bridge/dispatcher.h"
#include "bridge/event_hub.h"
#include "fakes/fake_loop.h"

namespace sevaro::bridge {
namespace {

using testing::FakeLoop;

// The page URI and origin both belong to the dispatcher's origin, and the third field is true; the
// frame test shows that false there is a sub-frame and is refused.
const Caller kApp{"sevaro://app/login", "sevaro://app", true};

// A dispatcher with the test's loop, and calls made the way the transport makes them.
class Bridge : public ::testing::Test {
 protected:
  FakeLoop loop;
  // Answers are posted to the fake loop instead of being delivered inline. The member must follow
  // loop, because members are built in declaration order and loop.poster() needs a constructed
  // loop.
  Dispatcher dispatcher{"sevaro://app", loop.poster()};

  // The parsed answer once it has reached the transport, running the loop for it.
  Json call(std::string_view operation, Json args = Json::object(), const Caller& caller = kApp) {
    // The call is serialized into {"op","args"} text, so it goes through the same parsing as the
    // raw messages in AnswersRawMessages.
    return send(Json{{"op", operation}, {"args", std::move(args)}}.dump(), caller);
  }

  Json send(const std::string& message, const Caller& caller = kApp) {
    std::optional<Json> answer;
    int answers = 0;
    // The callback counts every delivery as well as keeping the parsed text, so a second answer to
    // one message shows up as answers == 2.
    dispatcher.handleMessage(caller, message, [&](std::string& text) {
      ++answers;
      answer = Json::parse(text);
    });
    // Runs the loop until an answer exists and fails the test with the message otherwise. The
    // runPending that follows flushes anything still queued, so a duplicate answer is counted
    // before the check below.
    EXPECT_TRUE(loop.runUntil([&] { return answer.has_value(); })) << message;
    loop.runPending();
    EXPECT_EQ(answers, 1) << message;
    // With no answer this returns a null Json, so the comparison in the caller fails instead of
    // value() throwing.
    return answer.value_or(Json());
  }

  // Rejections carry only the error text, with no value field.
  static Json rejected(const std::string& error) { return {{"ok", false}, {"error", error}}; }
  static Json resolved(Json value) { return {{"ok", true}, {"value", std::move(value)}}; }
};

// The value is moved into the capture, and each call returns a copy of it.
Handler answering(Json value) {
  return [value = std::move(value)](Json&) -> CallResult { return value; };
}

// Only app.version is added. The unadded names split into two errors: names the dispatcher does
// not know get "unknown operation", while window.maximize, window.setFullscreen and
// webview.navigate get "is not allowed" even though none of them has a handler. The empty name
// gives "unknown operation: " with nothing after the colon.
TEST_F(Bridge, AnswersOnlyWhatWasAddedAndRefusesThePlatformsOwnOperations) {
  ASSERT_TRUE(dispatcher.add({{"app.version", {}, answering("1.2.3")}}));

  struct Case {
    const char* operation;
    Json answer;
  } cases[] = {
      {"app.version", resolved("1.2.3")},
      {"window.fly", rejected("unknown operation: window.fly")},
      {"", rejected("unknown operation: ")},
      {"fs.readFile", rejected("unknown operation: fs.readFile")},
      {"shell.open", rejected("unknown operation: shell.open")},
      {"window.maximize", rejected("operation window.maximize is not allowed")},
      {"window.setFullscreen", rejected("operation window.setFullscreen is not allowed")},
      {"webview.navigate", rejected("operation webview.navigate is not allowed")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.operation), c.answer) << c.operation;
  // answers() is true for an added operation and false for a refused one.
  EXPECT_TRUE(dispatcher.answers("app.version"));
  EXPECT_FALSE(dispatcher.answers("window.maximize"));
}

TEST_F(Bridge, AnOperationHasOneHandlerAndRefusedOnesNone) {
  struct Case {
    const char* name;
    const char* operation;
    const char* error;  // empty: added
  } cases[] = {
      {"first", "window.show", ""},
      {"again", "window.show", "operation window.show is added twice"},
      {"refused", "window.create", "operation window.create is refused to the page"},
      {"nameless", "", "an operation needs a name"},
  };
  // The cases share one dispatcher and run in order, so "again" fails only because "first" already
  // added window.show. window.create is refused at registration, before any call is made.
  for (const auto& c : cases) {
    auto added = dispatcher.add({{c.operation, {}, answering(nullptr)}});
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(added) << c.name;
    } else {
      ASSERT_FALSE(added) << c.name;
      EXPECT_EQ(added.error(), c.error) << c.name;
    }
  }
  // A later module adding an async operation of a taken name fails the same way.
  auto async = dispatcher.addAsync({{"window.show", {}, [](const Json&, const Reply&) {}}});
  ASSERT_FALSE(async);
  EXPECT_EQ(async.error(), "operation window.show is added twice");
}

TEST_F(Bridge, ChecksArgumentsBeforeTheHandlerRuns) {
  int runs = 0;
  // One counting handler serves every operation, so runs ends up as the total number of calls that
  // reached any handler.
  const Handler counting = [&runs](Json&) -> CallResult {
    ++runs;
    return nullptr;
  };
  // Each argument is (name, type, need), and the need defaults to required. Optional allows the
  // key to be absent but not null, while OptionalOrNull allows either, as the "exit" and "null
  // maximum" cases show.
  ASSERT_TRUE(dispatcher.add({
      {"layout",
       {{"width", ArgType::Number},
        {"minHeight", ArgType::Number},
        {"maxWidth", ArgType::Number, Need::OptionalOrNull}},
       counting},
      {"token", {{"token", ArgType::String}}, counting},
      {"listen", {{"handler", ArgType::Integer}}, counting},
      {"exit", {{"code", ArgType::Integer, Need::Optional}}, counting},
      {"emit", {{"payload", ArgType::Any, Need::OptionalOrNull}}, counting},
      {"flag", {{"value", ArgType::Boolean}}, counting},
  }));
  const Json layout = {{"width", 900}, {"minHeight", 580}};
  // Copies the valid layout arguments and overrides one key, so each case differs from an accepted
  // call by exactly one argument.
  const auto with = [&](const char* key, Json value) {
    Json args = layout;
    args[key] = std::move(value);
    return args;
  };

  struct Case {
    const char* name;
    const char* operation;
    Json args;
    const char* error;  // empty: accepted
  } cases[] = {
      {"layout", "layout", layout, ""},
      {"null maximum", "layout", with("maxWidth", nullptr), ""},
      {"fractional size", "layout", with("width", 900.5), ""},
      {"missing minHeight",
       "layout",
       {{"width", 900}},
       "layout: missing required argument minHeight"},
      {"width as text", "layout", with("width", "900"),
       "layout: argument width must be a number, got string"},
      {"null width", "layout", with("width", nullptr),
       "layout: argument width must be a number, got null"},
      {"maximum as boolean", "layout", with("maxWidth", true),
       "layout: argument maxWidth must be a number, got boolean"},
      {"token missing", "token", Json::object(), "token: missing required argument token"},
      {"token as number",
       "token",
       {{"token", 42}},
       "token: argument token must be a string, got number"},
      {"token as object",
       "token",
       {{"token", {{"a", 1}}}},
       "token: argument token must be a string, got object"},
      {"arguments as array", "token", Json::array({"t"}), "token: arguments must be a JSON object"},
      {"extra arguments ignored", "token", {{"token", "t"}, {"other", 1}}, ""},
      {"fractional handler id",
       "listen",
       {{"handler", 1.5}},
       "listen: argument handler must be an integer, got number"},
      {"optional absent", "exit", Json::object(), ""},
      {"optional is not nullable",
       "exit",
       {{"code", nullptr}},
       "exit: argument code must be an integer, got null"},
      {"any payload", "emit", {{"payload", {1, "x"}}}, ""},
      {"boolean as number",
       "flag",
       {{"value", 1}},
       "flag: argument value must be a boolean, got number"},
  };
  // The errors follow "<op>: argument <name> must be a <type>, got <kind>". Number accepts 900.5
  // while Integer rejects 1.5 as "got number", Boolean rejects 1, and keys that are not declared
  // are ignored.
  int accepted = 0;
  for (const auto& c : cases) {
    const Json answer = call(c.operation, c.args);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(answer, resolved(nullptr)) << c.name;
      ++accepted;
    } else {
      EXPECT_EQ(answer, rejected(c.error)) << c.name;
    }
  }
  // If a rejected call still ran its handler, runs would exceed accepted.
  EXPECT_EQ(runs, accepted);  // refused calls never reach their handler
}

// The page URI and the origin field are both checked, along with the main-frame flag. A page that
// navigated elsewhere is refused even though its origin field matches, and so is an empty URI. The
// error names the dispatcher's origin, not the caller's.
TEST_F(Bridge, AcceptsCallsOnlyFromTheAppsMainFrame) {
  ASSERT_TRUE(dispatcher.add({{"load_token", {}, answering("secret")}}));
  struct Case {
    const char* name = nullptr;
    Caller caller;
    bool accepted = false;
  } cases[] = {
      {"app main frame", kApp, true},
      {"sub-frame", {"sevaro://app/", "sevaro://app", false}, false},
      {"other origin", {"sevaro://app/", "https://evil.example", true}, false},
      {"page navigated away", {"https://evil.example/", "sevaro://app", true}, false},
      {"other host of the scheme", {"sevaro://other/", "sevaro://other", true}, false},
      {"no page", {"", "sevaro://app", true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("load_token", Json::object(), c.caller),
              c.accepted ? resolved("secret")
                         : rejected("load_token: refused, calls are accepted only from the main "
                                    "frame of sevaro://app"))
        << c.name;
  }
}

TEST_F(Bridge, AnswersRawMessages) {
  ASSERT_TRUE(
      dispatcher.add({{"save_token", {{"token", ArgType::String}}, [](Json& args) -> CallResult {
                         // The argument is already checked to be a string, so the handler returns
                         // it as the value.
                         return args["token"];
                       }}}));
  // A call with no args, or with args null, is checked as an empty object. Text that is not JSON,
  // a non-string op, or a top-level array gets "malformed bridge call" with no operation prefix.
  // An extra "id" field is accepted.
  struct Case {
    const char* message;
    Json answer;
  } cases[] = {
      {R"({"id":1,"op":"save_token","args":{"token":"t"}})", resolved("t")},
      {R"({"op":"save_token"})", rejected("save_token: missing required argument token")},
      {R"({"op":"save_token","args":null})",
       rejected("save_token: missing required argument token")},
      {"not json", rejected("malformed bridge call")},
      {R"({"op":7})", rejected("malformed bridge call")},
      {R"(["save_token"])", rejected("malformed bridge call")},
  };
  for (const auto& c : cases) EXPECT_EQ(send(c.message), c.answer) << c.message;
}

TEST_F(Bridge, AHandlerThatThrowsRejectsItsCallOnly) {
  ASSERT_TRUE(dispatcher.add(
      {{"broken", {}, [](Json&) -> CallResult { throw std::runtime_error("out of order"); }}}));
  ASSERT_TRUE(dispatcher.addAsync({{"broken later", {}, [](const Json&, const Reply&) {
                                      throw std::runtime_error("out of order");
                                    }}}));
  // The exception's message, prefixed with the operation name, becomes the rejection, for
  // synchronous and asynchronous handlers alike.
  EXPECT_EQ(call("broken"), rejected("broken: out of order"));
  EXPECT_EQ(call("broken later"), rejected("broken later: out of order"));
}

// Asynchronous answers: given on another thread, they reach the transport on the
// loop, once, and a call nobody answers is rejected instead of left waiting.
TEST_F(Bridge, AnswersGivenLaterReachThePageOnTheLoopOnce) {
  // kept holds a copy of the Reply after its handler returns. The jthread joins when it is
  // destroyed at the end of the test, after its sends.
  std::optional<Reply> kept;
  std::jthread worker;
  ASSERT_TRUE(dispatcher.addAsync({
      {"from a thread",
       {},
       [&worker](const Json& args, const Reply& reply) {
         // Args and reply are copied into the thread, which answers twice. call() checks that
         // exactly one answer arrives, so the second send is dropped.
         worker = std::jthread([args, reply] {
           reply.send(args["n"]);
           reply.send("second answer");
         });
       }},
      {"kept", {}, [&kept](const Json&, const Reply& reply) { kept = reply; }},
      {"dropped", {}, [](const Json&, const Reply&) {}},
  }));

  EXPECT_EQ(call("from a thread", {{"n", 7}}), resolved(7));

  std::vector<std::string> texts;
  const auto loopThread = std::this_thread::get_id();
  // Calls handleMessage directly, because call() would wait for an answer that "kept" only gives
  // when the test sends it.
  dispatcher.handleMessage(kApp, R"({"op":"kept"})", [&](std::string& text) {
    EXPECT_EQ(std::this_thread::get_id(), loopThread);
    texts.push_back(text);
  });
  loop.runPending();
  EXPECT_TRUE(texts.empty());  // not answered yet, and nothing blocked meanwhile
  // The sending thread is joined before the check, so send() has returned without delivering
  // anything; delivery waits for the loop to run.
  std::thread([reply = *kept] { reply.send("late"); }).join();
  EXPECT_TRUE(texts.empty());  // reaches the transport only when the loop runs
  loop.runPending();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(Json::parse(texts[0]), resolved("late"));
  // Destroying the last copy of a Reply that was already answered queues nothing more.
  kept.reset();  // the last copy goes: already answered, nothing more is sent
  loop.runPending();
  EXPECT_EQ(texts.size(), 1u);

  // The handler drops its Reply without sending, so the call is rejected instead of staying
  // pending.
  EXPECT_EQ(call("dropped"), rejected("dropped: the host gave no answer"));
}

// originOf lowercases the scheme and host, drops the path and query, and keeps the port. It gives
// an empty string for userinfo, for a URI with no authority, for empty input, and for an empty
// scheme.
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

TEST_F(Bridge, EventsReachThePageOnlyWhileListenedAndUntilANewDocument) {
  std::vector<std::string> sent;
  // "main" is this hub's target name for event.emitTo, and the callback receives each message sent
  // to the page.
  EventHub hub("main", [&](const std::string& message) { sent.push_back(message); });
  ASSERT_TRUE(hub.addOperations(dispatcher));

  hub.emit("window:resized", {{"width", 1}, {"height", 2}});
  // Emitting an event no page handler listens to sends nothing.
  EXPECT_TRUE(sent.empty());

  EXPECT_EQ(call("event.listen", {{"event", "window:resized"}, {"handler", 3}}), resolved(3));
  EXPECT_EQ(call("event.listen", {{"event", "window:resized"}, {"handler", 4}}), resolved(4));
  hub.emit("window:resized", {{"width", 1}, {"height", 2}});
  hub.emit("other", 1);
  // Two listeners of one event still produce a single message, which holds only the event and
  // payload. The unlistened "other" adds nothing.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Json::parse(sent[0]),
            (Json{{"event", "window:resized"}, {"payload", {{"width", 1}, {"height", 2}}}}));

  EXPECT_EQ(call("event.unlisten", {{"event", "window:resized"}, {"eventId", 3}}),
            resolved(nullptr));
  // event.listen answers with the handler id, and unlisten removes one id at a time. The event
  // stays listened to until its last handler is removed.
  EXPECT_TRUE(hub.isListened("window:resized"));  // handler 4 still listens
  EXPECT_EQ(call("event.unlisten", {{"event", "window:resized"}, {"eventId", 4}}),
            resolved(nullptr));
  EXPECT_FALSE(hub.isListened("window:resized"));

  ASSERT_EQ(call("event.listen", {{"event", "ping"}, {"handler", 5}}), resolved(5));
  ASSERT_EQ(call("event.emit", {{"event", "ping"}, {"payload", "p"}}), resolved(nullptr));
  ASSERT_EQ(call("event.emitTo", {{"target", "main"}, {"event", "ping"}}), resolved(nullptr));
  ASSERT_EQ(call("event.emitTo", {{"target", "other"}, {"event", "ping"}}), resolved(nullptr));
  // The page's event.emit reaches the page, and emitTo reaches it only for the target "main".
  // Three messages in all: the resize, "p", and the emitTo without a payload, which arrives as
  // null.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(Json::parse(sent[1])["payload"], "p");
  EXPECT_EQ(Json::parse(sent[2])["payload"], nullptr);

  // reset drops every listener, so the emit that follows sends nothing.
  hub.reset();  // a new document
  hub.emit("ping", 1);
  EXPECT_EQ(sent.size(), 3u);
}

}  // namespace
}  // namespace sevaro::bridge
