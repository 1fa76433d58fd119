/*
 * Tests TokenCommands, which puts load_token, save_token and clear_token behind a
 * bridge::Dispatcher, and the SerialWorker the store work runs on. Store calls run off the loop.
 * The fake backend can hold them or fail them, and answers come back through FakeLoop, which each
 * test runs until a given call is answered. The fixture waits for the store probe made when
 * TokenCommands is built before it adds operations, so every test starts from a known call count.
 * Answers are compared as whole JSON envelopes built by resolved and rejected.
 */
#include "credential/token_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "fakes/fake_credential_backend.h"
#include "fakes/fake_loop.h"

namespace sevaro::credential {
namespace {

using bridge::Json;
using testing::FakeCredentialBackend;
using testing::FakeLoop;

// The caller every page message in these tests comes from; its origin matches the one the
// dispatcher is built with.
const bridge::Caller kApp{"sevaro://app/", "sevaro://app", true};

class TokenCommandsTest : public ::testing::Test {
 protected:
  FakeLoop loop;
  FakeCredentialBackend backend;
  bridge::Dispatcher dispatcher{"sevaro://app", loop.poster()};
  TokenCommands commands{backend, {"com.kelvantor.sevarodesk", "Sevaro token store"}};
  // Answers by call number, as they reached the page.
  std::map<int, Json> answers;
  // Call numbers in the order their answers arrived, so ordering can be checked apart from
  // content.
  std::vector<int> answerOrder;
  int calls = 0;

  // Waiting for the probe first keeps it out of the calls a test holds or fails. window.isVisible
  // is answered on the spot and is used to show that other calls are not blocked.
  void SetUp() override {
    backend.waitForCalls(1);  // the probe made at start
    ASSERT_TRUE(commands.addOperations(dispatcher));
    ASSERT_TRUE(dispatcher.add(
        {{"window.isVisible", {}, [](Json&) -> bridge::CallResult { return true; }}}));
  }

  // Sends a call and returns its number; the answer lands in `answers`.
  int send(std::string_view operation, Json args = Json::object()) {
    // Numbers start at 1 and rise by one per send, so they also give the order in which the page
    // made the calls.
    const int id = ++calls;
    dispatcher.handleMessage(kApp, Json{{"op", operation}, {"args", std::move(args)}}.dump(),
                             [this, id](std::string& text) {
                               answers[id] = Json::parse(text);
                               answerOrder.push_back(id);
                             });
    return id;
  }

  Json answerOf(int id) {
    // If the answer never comes the expectation fails, and answers[id] then inserts and returns a
    // default Json, so the caller's comparison fails too instead of crashing.
    EXPECT_TRUE(loop.runUntil([&] { return answers.contains(id); })) << "call " << id;
    return answers[id];
  }

  // The envelope shapes the dispatcher sends back: ok with a value, or ok false with an error
  // text.
  static Json resolved(Json value) { return {{"ok", true}, {"value", std::move(value)}}; }
  static Json rejected(const std::string& error) { return {{"ok", false}, {"error", error}}; }
};

TEST_F(TokenCommandsTest, AWaitingStoreHoldsUpNoOtherCall) {
  backend.hold();  // like a keyring waiting for its unlock prompt
  const int load = send("load_token");
  // The second backend call is this read, after the start probe. While it is held,
  // window.isVisible still gets its answer, so store work does not block the dispatcher.
  backend.waitForCalls(2);  // this read is at the store
  const int visible = send("window.isVisible");
  EXPECT_EQ(answerOf(visible), resolved(true));
  // Running whatever is pending shows that the load stays unanswered while the store is held,
  // rather than just not yet being delivered.
  loop.runPending();
  EXPECT_FALSE(answers.contains(load));

  backend.release();
  EXPECT_EQ(answerOf(load), resolved(nullptr));
}

TEST_F(TokenCommandsTest, CallsAreAnsweredInTheOrderThePageMadeThem) {
  backend.hold();
  const int save = send("save_token", {{"token", "令牌-1"}});
  const int load = send("load_token");
  const int clear = send("clear_token");
  const int loadAgain = send("load_token");
  const int clearAgain = send("clear_token");
  // All five calls are queued while the store is held, so release lets them run back to back. The
  // load after the save returns the saved token, and the load after the clear returns null.
  backend.release();

  // Waiting only for the last call is enough, because answerOrder below proves the others were
  // answered first.
  EXPECT_EQ(answerOf(clearAgain), resolved(nullptr));
  EXPECT_EQ(answers[save], resolved(nullptr));
  EXPECT_EQ(answers[load], resolved("令牌-1"));
  EXPECT_EQ(answers[clear], resolved(nullptr));
  EXPECT_EQ(answers[loadAgain], resolved(nullptr));
  EXPECT_EQ(answerOrder, (std::vector<int>{save, load, clear, loadAgain, clearAgain}));
}

TEST_F(TokenCommandsTest, FailuresReachThePageAsText) {
  struct Case {
    const char* name;
    std::optional<CredentialError> storeFailure;
    const char* operation;
    Json args;
    Json answer;
  } cases[] = {
      {"token as number",
       std::nullopt,
       "save_token",
       {{"token", 7}},
       rejected("save_token: argument token must be a string, got number")},
      {"token too long",
       std::nullopt,
       "save_token",
       {{"token", std::string(1281, 'x')}},
       rejected("token is longer than 2560 bytes of UTF-16")},
      {"store refuses a save",
       refusedError("access denied"),
       "save_token",
       {{"token", "t"}},
       rejected("credential storage refused the request: access denied")},
      {"store refuses a load", refusedError("access denied"), "load_token", Json::object(),
       rejected("credential storage refused the request: access denied")},
      {"store refuses a clear", refusedError("access denied"), "clear_token", Json::object(),
       rejected("credential storage refused the request: access denied")},
  };
  // Each case sets the store failure for itself alone; nullopt clears the previous case's failure,
  // so the argument checks run against a working store. 1281 characters are 2562 bytes of UTF-16,
  // two over the limit.
  for (const auto& c : cases) {
    backend.fail(c.storeFailure);
    EXPECT_EQ(answerOf(send(c.operation, c.args)), c.answer) << c.name;
  }
}

TEST_F(TokenCommandsTest, AStoreThatIsNotRunningIsKnownBeforeThePageAsks) {
  FakeCredentialBackend silent;
  silent.failProbe(unavailableError("the Secret Service did not answer in time"));
  TokenCommands early(silent, {"com.kelvantor.sevarodesk", "Sevaro token store"});
  // The probe fails at construction, before any page exists. The load is therefore rejected with
  // that failure and the store is not asked again, as the call list holding only probe shows.
  silent.waitForCalls(1);  // probed as soon as the commands exist

  bridge::Dispatcher page("sevaro://app", loop.poster());
  ASSERT_TRUE(early.addOperations(page));
  std::optional<Json> answer;
  page.handleMessage(kApp, R"({"op":"load_token"})",
                     [&](std::string& text) { answer = Json::parse(text); });
  ASSERT_TRUE(loop.runUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer,
            rejected("credential storage unavailable: the Secret Service did not answer in time"));
  EXPECT_EQ(silent.calls(), std::vector<std::string>{"probe"});
}

TEST(SerialWorker, RunsJobsInOrderAndOutlivesAJobThatThrows) {
  std::mutex mutex;
  std::condition_variable done;
  std::vector<int> ran;
  // Jobs run on the worker's own thread. The mutex and condition variable let the test wait up to
  // ten seconds for the three recording jobs, and the throwing job between them must neither stop
  // them nor reorder them.
  SerialWorker worker;
  const auto record = [&](int n) {
    return [&, n] {
      const std::scoped_lock lock(mutex);
      ran.push_back(n);
      done.notify_all();
    };
  };
  worker.post(record(1));
  worker.post([] { throw std::runtime_error("broken job"); });
  worker.post(record(2));
  worker.post(record(3));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace sevaro::credential
