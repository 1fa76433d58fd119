/*
 * Tests writeFileAtomically in a real temporary folder, and the desktop operations that
 * DesktopCommands adds to a dispatcher: notice.show, file.saveText and webview.print. Fakes stand
 * in for the notifier, the save dialog and the printer, and record what the page asked for. After
 * each write test the folder must hold only the target, so no temporary file may be left behind on
 * success or failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "bridge/dispatcher.h"
#include "desktop/atomic_file.h"
#include "desktop/desktop_commands.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_loop.h"

namespace sevaro::desktop {
namespace {

namespace fs = std::filesystem;
using bridge::Json;
using testing::FakeLoop;
using testing::FakeNotifier;
using testing::FakePrinter;
using testing::FakeSaveDialog;

class TempFolder {
 public:
  // The folder name combines the gtest random seed and the test name. Any folder left over with
  // the same name is removed before it is created.
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("sevaro-desktop-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Owner permissions are restored first, because one test makes the folder read-only. The
  // error_code overloads keep the destructor from throwing.
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path_)) found.push_back(entry.path().filename().string());
    std::ranges::sort(found);
    return found;
  }

 private:
  fs::path path_;
};

// Reads in binary, so the BOM and CRLF bytes compare exactly.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneLeavingNothingElse) {
  TempFolder folder;
  const auto target = folder.path() / "预订_一号店_2026-12-14.csv";
  // The non-ASCII name and the content with a BOM, CRLF and quoted commas check that both pass
  // through unchanged.
  const std::string bytes = "\xEF\xBB\xBF时间,桌位\r\n\"a,\"\"b\"\"\",1\r\n";
  ASSERT_TRUE(writeFileAtomically(target, bytes));
  EXPECT_EQ(contentOf(target), bytes);
  // A shorter second write must replace the file completely and leave none of the old tail bytes.
  ASSERT_TRUE(writeFileAtomically(target, "shorter"));
  EXPECT_EQ(contentOf(target), "shorter");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"预订_一号店_2026-12-14.csv"});
}

TEST(AtomicFile, AFailureNamesThePathAndLeavesTheOldFileAndNoTemporary) {
  TempFolder folder;
  const auto target = folder.path() / "day.csv";
  ASSERT_TRUE(writeFileAtomically(target, "old"));
  struct Case {
    const char* name;
    fs::path path;
  } cases[] = {
      {"a folder that does not exist", folder.path() / "missing" / "day.csv"},
      {"a folder in the way", folder.path()},
  };
  for (const auto& c : cases) {
    auto written = writeFileAtomically(c.path, "new");
    ASSERT_FALSE(written) << c.name;
    // Each error must contain the failing path.
    EXPECT_NE(written.error().find(c.path.string()), std::string::npos) << c.name << written.error();
  }
  // Root can still write into a read-only folder, so this case is skipped when running as root.
  if (::geteuid() != 0) {  // root writes into a read-only folder all the same
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto written = writeFileAtomically(target, "new");
    // Permissions are restored before the ASSERT, which may return early.
    fs::permissions(folder.path(), fs::perms::owner_all);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("Permission denied"), std::string::npos) << written.error();
  }
  // After all three failures the old content is intact and no temporary file remains.
  EXPECT_EQ(contentOf(target), "old");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"day.csv"});
}

// The desktop operations on a dispatcher, with fakes for the desktop.
class Desktop : public ::testing::Test {
 protected:
  Desktop() {
    // The body runs after every member is built, so commands exists here. commands is declared
    // last because it takes references to the fakes and appends clicked keys to activated.
    EXPECT_TRUE(commands.addOperations(dispatcher));
  }

  // Unlike the bridge fixture, this does not drain the loop or count answers. It always calls as
  // the app's main frame.
  Json call(std::string_view operation, Json args = Json::object()) {
    std::optional<Json> answer;
    dispatcher.handleMessage({"sevaro://app/", "sevaro://app", true},
                             Json{{"op", operation}, {"args", std::move(args)}}.dump(),
                             [&](std::string& text) { answer = Json::parse(text); });
    EXPECT_TRUE(loop.runUntil([&] { return answer.has_value(); })) << operation;
    return answer.value_or(Json());
  }
  static Json resolved(Json value) { return {{"ok", true}, {"value", std::move(value)}}; }

  FakeLoop loop;
  bridge::Dispatcher dispatcher{"sevaro://app", loop.poster()};
  FakeNotifier notifier;
  FakeSaveDialog saveDialog;
  FakePrinter printer;
  std::vector<std::string> activated;
  DesktopCommands commands{notifier, saveDialog, printer,
                           [this](const std::string& key) { activated.push_back(key); }};
};

TEST_F(Desktop, ANoticeIsShownAndItsClickReportsItsKey) {
  const Json notice = {{"key", "table-12"}, {"title", "A12 已到店"}, {"body", "张先生 4 人"}};
  // The answer is true only when the notifier showed the notice. A click reports the notice's key
  // through the callback given to DesktopCommands.
  EXPECT_EQ(call("notice.show", notice), resolved(true));
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].key, "table-12");
  EXPECT_EQ(notifier.shown[0].title, "A12 已到店");
  EXPECT_EQ(notifier.shown[0].body, "张先生 4 人");
  notifier.click("table-12");
  EXPECT_EQ(activated, std::vector<std::string>{"table-12"});

  notifier.available = false;  // no notification service: the page shows its own toast
  // A missing notification service answers false, not an error.
  EXPECT_EQ(call("notice.show", notice), resolved(false));
}

TEST_F(Desktop, NoticeArgumentsAreChecked) {
  const Json good = {{"key", "k"}, {"title", "t"}, {"body", "b"}};
  struct Case {
    const char* name;
    const char* argument;
    Json value;
    const char* error;
  } cases[] = {
      {"missing key", "key", nullptr, "notice.show: missing required argument key"},
      {"key not text", "key", 12, "notice.show: argument key must be a string, got number"},
      {"empty key", "key", "", "notice.show: argument key is empty"},
      {"long key", "key", std::string(kMaxNoticeKeyBytes + 1, 'k'),
       "notice.show: argument key is longer than 200 bytes"},
      {"long title", "title", std::string(kMaxNoticeTitleBytes + 1, 't'),
       "notice.show: argument title is longer than 256 bytes"},
      {"long body", "body", std::string(kMaxNoticeBodyBytes + 1, 'b'),
       "notice.show: argument body is longer than 2048 bytes"},
  };
  // A null value in the table means the argument is removed rather than set. After every case,
  // shown must be empty, so no rejected call reaches the notifier.
  for (const auto& c : cases) {
    Json args = good;
    if (c.value.is_null()) {
      args.erase(c.argument);
    } else {
      args[c.argument] = c.value;
    }
    EXPECT_EQ(call("notice.show", args)["error"], c.error) << c.name;
  }
  EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(Desktop, SaveWritesWhereTheUserChoseAndAnswersCancelAndFailure) {
  TempFolder folder;
  const auto chosen = folder.path() / "picked.csv";
  const Json args = {{"text", "\xEF\xBB\xBF时间\r\n"}, {"suggestedName", "预订_一号店_2026-12-14.csv"}};

  saveDialog.answer = std::optional<fs::path>(chosen);
  // The dialog's choice is written and answered with saved true and the path. Cancelling, an empty
  // optional, answers saved false.
  EXPECT_EQ(call("file.saveText", args), resolved({{"saved", true}, {"path", chosen.string()}}));
  EXPECT_EQ(contentOf(chosen), "\xEF\xBB\xBF时间\r\n");
  EXPECT_EQ(saveDialog.suggested, std::vector<std::string>{"预订_一号店_2026-12-14.csv"});

  saveDialog.answer = std::optional<fs::path>();
  EXPECT_EQ(call("file.saveText", args), resolved({{"saved", false}}));

  saveDialog.answer = std::optional<fs::path>(folder.path() / "gone" / "x.csv");
  const Json failed = call("file.saveText", args);
  EXPECT_EQ(failed["ok"], false);
  // A write failure is prefixed "cannot write". A dialog error is passed on with only the
  // operation prefix, and the check of the folder's names shows the failed write left nothing
  // behind.
  EXPECT_TRUE(failed["error"].get<std::string>().starts_with("file.saveText: cannot write ")) << failed;

  saveDialog.answer = std::unexpected(std::string("the chosen place is not a local file"));
  EXPECT_EQ(call("file.saveText", args)["error"],
            "file.saveText: the chosen place is not a local file");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"picked.csv"});
}

TEST_F(Desktop, TheSuggestedNameIsABareFileNameAndNeverAPath) {
  // Refused: the empty name, dot names, either slash, a drive-style colon and a newline.
  const char* refused[] = {"", ".", "..", "../x.csv", "/tmp/x.csv", "a\\b.csv", "C:x.csv",
                           "a\nb.csv"};
  for (const char* name : refused) {
    const Json answer = call("file.saveText", {{"text", "x"}, {"suggestedName", name}});
    EXPECT_EQ(answer["ok"], false) << name;
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("file.saveText: argument suggestedName"))
        << answer;
  }
  EXPECT_EQ(call("file.saveText", {{"suggestedName", "x.csv"}})["error"],
            "file.saveText: missing required argument text");
  // A name of 256 bytes is refused, so the limit is 255 bytes. No refused call opens the dialog.
  EXPECT_EQ(call("file.saveText", {{"text", "x"}, {"suggestedName", std::string(256, 'n')}})["error"],
            "file.saveText: argument suggestedName is longer than 255 bytes");
  EXPECT_TRUE(saveDialog.suggested.empty()) << "no dialog for refused arguments";
}

TEST_F(Desktop, PrintAnswersWhetherThePageWentToAPrinter) {
  // Answers true or false from the printer, and passes the printer's error text on with the
  // operation prefix. dialogs == 3 shows that every call reached the printer.
  EXPECT_EQ(call("webview.print"), resolved(true));
  printer.answer = false;
  EXPECT_EQ(call("webview.print"), resolved(false));
  printer.answer = std::unexpected(std::string("the main window does not exist"));
  EXPECT_EQ(call("webview.print")["error"], "webview.print: the main window does not exist");
  EXPECT_EQ(printer.dialogs, 3);
}

}  // namespace
}  // namespace sevaro::desktop
