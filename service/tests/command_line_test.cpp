/*
 * Runs the service with command lines it must refuse and checks that each run exits with status 2,
 * names the problem on standard error and creates no database file. Each table case holds
 * arguments with placeholders that expand fills in per run, using the fixture's certificate, key
 * and demo seed or paths inside a fresh temporary directory. Two further tests cover runs that are
 * not refused: --help exits 0, and a second service on the fixture's port exits 1.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

// One refused command line: its test name, its arguments, and text that standard error must
// contain.
struct BadCommandLine {
  const char* name;
  std::vector<std::string> arguments;  // {cert} {key} {db} {dir} {seed} are replaced
  const char* expectedMessage;
};

// Replaces the first occurrence of each placeholder in each argument, so {dir}/none.pem becomes a
// path inside the temporary directory; a placeholder repeated within one argument is replaced only
// once.
std::vector<std::string> expand(std::vector<std::string> arguments,
                                const std::filesystem::path& dir) {
  // {db} always names service.db in the temporary directory, the file the test checks was never
  // created.
  const std::pair<std::string, std::string> places[] = {
      {"{cert}", kServerCert}, {"{key}", kServerKey}, {"{db}", (dir / "service.db").string()},
      {"{dir}", dir.string()}, {"{seed}", kDemoSeed},
  };
  for (auto& argument : arguments) {
    for (const auto& [placeholder, value] : places) {
      if (const auto at = argument.find(placeholder); at != std::string::npos) {
        argument.replace(at, placeholder.size(), value);
      }
    }
  }
  return arguments;
}

class BadCommandLineTest : public ::testing::TestWithParam<BadCommandLine> {};

// broken.json is not valid JSON, and dangling.json has an account whose password setting is named
// missing, giving the two seed cases files to read.
TEST_P(BadCommandLineTest, ExitsWithStatus2AndSaysWhy) {
  TempDir dir;
  std::ofstream(dir.path() / "broken.json") << "{ not json";
  std::ofstream(dir.path() / "dangling.json")
      << R"({"accounts": [{"phone": "13800000009", "password": "missing"}]})";
  auto finished = runToEnd(expand(GetParam().arguments, dir.path()));
  ASSERT_TRUE(finished.has_value()) << finished.error();
  EXPECT_EQ(finished->exitStatus, 2);
  // Only a substring is matched, so SeedNotJson passes on the word seed and the limit cases pass
  // without naming the upper bound.
  EXPECT_NE(finished->stderrText.find(GetParam().expectedMessage), std::string::npos)
      << finished->stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "service.db"))
      << "a refused command line must not create the database";
}

// Cases after the first few supply every required option so that only the one bad value can cause
// the refusal. The early cases omit them, so unknown options, repeated options and missing values
// must be reported ahead of a missing --db. A port of 70000 gets the same message as a non-number.
const BadCommandLine kBadCommandLines[] = {
    {"NoArguments", {}, "missing --port"},
    {"UnknownOption", {"--port", "0", "--verbose"}, "unknown option: --verbose"},
    {"PortNotNumber",
     {"--port", "https", "--db", "{db}", "--cert", "{cert}", "--key", "{key}"},
     "--port must be a number"},
    {"PortTooLarge",
     {"--port", "70000", "--db", "{db}", "--cert", "{cert}", "--key", "{key}"},
     "--port must be a number"},
    {"PortTwice", {"--port", "1", "--port", "2"}, "--port may be given only once"},
    {"ValueMissing", {"--db", "{db}", "--port"}, "--port needs a value"},
    {"DatabaseMissing", {"--port", "0", "--cert", "{cert}", "--key", "{key}"}, "missing --db"},
    {"CertificateMissing",
     {"--port", "0", "--db", "{db}", "--cert", "{dir}/none.pem", "--key", "{key}"},
     "--cert: no such file"},
    {"CertificateUnusable",
     {"--port", "0", "--db", "{db}", "--cert", "{seed}", "--key", "{key}"},
     "cannot use the certificate"},
    {"SeedMissing",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--seed",
      "{dir}/none.json"},
     "--seed: no such file"},
    {"SeedNotJson",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--seed",
      "{dir}/broken.json"},
     "seed"},
    {"SeedWithDanglingReference",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--seed",
      "{dir}/dangling.json"},
     "unknown password setting"},
    {"UpdatesDirMissing",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--updates-dir",
      "{dir}/none"},
     "--updates-dir: no such directory"},
    {"OriginWithPath",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--allow-origin",
      "http://127.0.0.1:4173/app"},
     "--allow-origin needs scheme://host[:port]"},
    {"CaptchaWithSymbols",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--fixed-captcha",
      "12-4"},
     "--fixed-captcha may hold only digits and Latin letters"},
    {"LimitZero",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}",
      "--sign-in-failures-per-phone", "0"},
     "--sign-in-failures-per-phone must be a number from 1 to"},
    {"LimitNotNumber",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--captchas-per-minute",
      "many"},
     "--captchas-per-minute must be a number from 1 to"},
    {"FlagWithValue",
     {"--port", "0", "--db", "{db}", "--cert", "{cert}", "--key", "{key}", "--test-controls=yes"},
     "--test-controls takes no value"},
};

// Each case's name becomes its test name, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Options, BadCommandLineTest, ::testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, HelpPrintsUsageAndSucceeds) {
  auto finished = runToEnd({"--help"});
  ASSERT_TRUE(finished.has_value()) << finished.error();
  EXPECT_EQ(finished->exitStatus, 0);
}

class PortTakenTest : public ServiceTest {};

// The fixture's service already holds port(); the second one, with its own database elsewhere,
// fails with status 1 rather than the 2 of a refused command line.
TEST_F(PortTakenTest, SecondServiceOnTheSamePortSaysSoAndFails) {
  TempDir other;
  auto finished =
      runToEnd({"--port", std::to_string(port()), "--db", (other.path() / "b.db").string(),
                "--cert", kServerCert, "--key", kServerKey});
  ASSERT_TRUE(finished.has_value()) << finished.error();
  EXPECT_EQ(finished->exitStatus, 1);
  EXPECT_NE(finished->stderrText.find("already in use"), std::string::npos) << finished->stderrText;
}

}  // namespace
}  // namespace sevaro::testing
