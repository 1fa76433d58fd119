/*
 * Checks that the service serves files from the updatesDir folder under /sevaro-updates/ and
 * nothing outside it. SetUp builds that folder in the test directory, with a secret file beside it
 * and a symlink inside it that points out.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "service_fixture.hpp"

namespace sevaro::testing {
namespace {

const std::string kManifest = R"({"version": "0.2.0", "notes": "修复若干问题"})";
const std::string kSecret = "outside the updates folder";

class UpdateFilesTest : public ServiceTest {
 protected:
  void SetUp() override {
    const auto updates = dir() / "updates";
    std::filesystem::create_directories(updates / "packages");
    std::ofstream(updates / "latest.json") << kManifest;
    // The explicit length keeps all four bytes, and the binary stream writes them unchanged.
    std::ofstream(updates / "packages" / "sevaro-0.2.0.zip", std::ios::binary)
        << std::string("PK\x03\x04", 4);
    std::ofstream(dir() / "secret.txt") << kSecret;
    // A link inside the folder whose target lies outside it; serving the link would leak kSecret.
    std::filesystem::create_symlink(dir() / "secret.txt", updates / "escape.txt");
    options().updatesDir = updates;
    ServiceTest::SetUp();
  }
};

TEST_F(UpdateFilesTest, ServesTheManifestAndPackages) {
  ApiClient api = client();
  const Reply manifest = api.get("/sevaro-updates/latest.json");
  EXPECT_EQ(manifest.status, 200);
  EXPECT_EQ(manifest.text, kManifest);
  EXPECT_EQ(manifest.header("Content-Type"), "application/json");
  const Reply package = api.get("/sevaro-updates/packages/sevaro-0.2.0.zip");
  EXPECT_EQ(package.status, 200);
  EXPECT_EQ(package.text, std::string("PK\x03\x04", 4));
}

TEST_F(UpdateFilesTest, NothingOutsideTheFolderIsServed) {
  ApiClient api = client();
  // Each path must give 404 without the secret: plain and percent-encoded "..", an encoded slash,
  // the outward symlink, a directory, a missing file, and an encoded absolute path.
  for (const char* path : {
           "/sevaro-updates/../secret.txt",
           "/sevaro-updates/%2e%2e/secret.txt",
           "/sevaro-updates/packages/%2E%2E/%2E%2E/secret.txt",
           "/sevaro-updates/..%2fsecret.txt",
           "/sevaro-updates/escape.txt",
           "/sevaro-updates/packages",
           "/sevaro-updates/missing.json",
           "/sevaro-updates/%2fetc%2fpasswd",
       }) {
    SCOPED_TRACE(path);
    const Reply reply = api.get(path);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.text.find(kSecret), std::string::npos);
  }
}

TEST_F(UpdateFilesTest, InjectionsApplyToUpdateFilesToo) {
  ApiClient api = client();
  // The injection replaces the file's answer, so 204 comes back instead of the manifest.
  ASSERT_EQ(
      api.post("/__test/inject", {{"path", "/sevaro-updates/latest.json"}, {"status", 204}}).code(),
      0);
  EXPECT_EQ(api.get("/sevaro-updates/latest.json").status, 204);
}

// This fixture leaves updatesDir unset, so the prefix should not be served.
class NoUpdatesDirTest : public ServiceTest {};

TEST_F(NoUpdatesDirTest, UpdatePathsDoNotExist) {
  EXPECT_EQ(client().get("/sevaro-updates/latest.json").status, 404);
}

}  // namespace
}  // namespace sevaro::testing
