#include "log/rotating_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sevaro::log {
namespace {

class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("sevaro-log-test-" + std::to_string(std::random_device{}()));
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RedactSecrets, TakesOutTokensAndPasswordsAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* redacted;
  } cases[] = {
      {"Authorization: Bearer eyJhbGciOi.payload.sig", "Authorization: Bearer ***"},
      {"GET https://desk:hunter2@updates.example/latest.json failed",
       "GET https://***@updates.example/latest.json failed"},
      {"https://h/api?token=abc123&date=2026-12-14", "https://h/api?token=***&date=2026-12-14"},
      {"access_token=abc; userPassword: s3cret!", "access_token=***; userPassword: ***"},
      {R"(body {"phone":"138","password":"demo123456","token":"t0k"})",
       R"(body {"phone":"138","password":"***","token":"***"})"},
      {"API-Key = 42 and client_secret=xyz", "API-Key = *** and client_secret=***"},
      {"the package download of https://h/sevaro-0.2.0 answered with status 404",
       "the package download of https://h/sevaro-0.2.0 answered with status 404"},
      {"two\nlines\r\nin one", "two lines  in one"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactSecrets(c.text), c.redacted) << c.text;
}

TEST(RotatingLog, MakesAPrivateFolderAndWritesTimedLinesWithoutSecrets) {
  TempFolder temp;
  RotatingLog log(temp.path() / "com.example.app", "app.log");
  ASSERT_TRUE(log.write("[updater] check failed: token=abc\nsecond line"));
  ASSERT_TRUE(log.write("[updater] another"));
  const auto lines = linesOf(log.file());
  ASSERT_EQ(lines.size(), 2u);
  // "2026-12-14T11:20:03Z " then the text.
  EXPECT_EQ(lines[0].size(),
            21 + std::string("[updater] check failed: token=*** second line").size());
  EXPECT_EQ(lines[0][10], 'T');
  EXPECT_EQ(lines[0][19], 'Z');
  EXPECT_EQ(lines[0].substr(21), "[updater] check failed: token=*** second line");
  EXPECT_EQ(lines[1].substr(21), "[updater] another");
  const auto perms = std::filesystem::status(log.file().parent_path()).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST(RotatingLog, StaysUnderItsCapAndKeepsOnlyTheNewestFiles) {
  TempFolder temp;
  constexpr std::uint64_t kCap = 200;
  RotatingLog log(temp.path(), "app.log", {.maxFileBytes = kCap, .keptFiles = 3});
  // Each line is 21 + 30 + 1 = 52 bytes: three fit in a file, a fourth does not.
  for (int i = 0; i < 20; ++i) {
    std::ostringstream text;
    text << "record " << std::setw(2) << std::setfill('0') << i << " xxxxxxxxxxxxxxxxxxxx";
    ASSERT_TRUE(log.write(text.str()));
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    files.push_back(entry.path().filename().string());
    EXPECT_LE(entry.file_size(), kCap) << entry.path();
  }
  std::ranges::sort(files);
  EXPECT_EQ(files, (std::vector<std::string>{"app.log", "app.log.1", "app.log.2"}));
  // Newest in app.log, the two files before it in order, everything older gone.
  std::vector<std::string> kept;
  for (const char* name : {"app.log.2", "app.log.1", "app.log"}) {
    for (const auto& line : linesOf(temp.path() / name)) kept.push_back(line.substr(21, 9));
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"record 12", "record 13", "record 14", "record 15",
                                            "record 16", "record 17", "record 18", "record 19"}));
}

TEST(RotatingLog, AFolderThatCannotBeMadeIsAnError) {
  TempFolder temp;
  std::filesystem::create_directories(temp.path());
  std::ofstream(temp.path() / "file") << "in the way";
  RotatingLog log(temp.path() / "file" / "logs", "app.log");
  const auto written = log.write("lost");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("cannot make"), std::string::npos) << written.error();
}

}  // namespace
}  // namespace sevaro::log
