/*
 * Tests the updater's parsing helpers: semantic version parsing and ordering, and update manifests
 * in their nested-platform and flat forms. It also covers RFC 3339 publication times, target
 * names, choosing the package for a target, endpoint placeholder expansion and HTTPS address
 * checks. Each test is table-driven. Failing cases check that the error message contains a stated
 * phrase, so changes to the parsers' wording must be matched here.
 */
#include <gtest/gtest.h>

#include <array>

#include "updater/endpoint.h"
#include "updater/manifest.h"
#include "updater/target.h"
#include "updater/version.h"

namespace sevaro::updater {

// Shows versions as text in failure messages.
void PrintTo(const Version& version, std::ostream* out) { *out << version.text(); }

namespace {

// Each pair is checked with both < and >, so both operators must agree with the precedence rules.
TEST(UpdaterVersion, OrdersBySemanticVersionPrecedence) {
  struct Case {
    const char* lower;
    const char* higher;
  } cases[] = {
      {"0.1.0", "0.1.1"},
      {"0.1.9", "0.2.0"},
      {"0.9.0", "0.10.0"},  // numbers, not text
      {"0.1.0", "v0.2.0"},
      {"0.1.0-beta", "0.1.0"},  // a pre-release is below its release
      {"0.1.0-alpha", "0.1.0-alpha.1"},
      {"0.1.0-alpha.1", "0.1.0-alpha.beta"},  // numeric below alphanumeric
      {"0.1.0-beta.2", "0.1.0-beta.11"},
      {"0.1.0-rc.1", "0.1.1-alpha"},
      {"1.9.9", "10.0.0"},
  };
  // Parsing must succeed for both sides before the order is checked, otherwise the case is
  // reported with both texts.
  for (const auto& c : cases) {
    auto lower = parseVersion(c.lower);
    auto higher = parseVersion(c.higher);
    ASSERT_TRUE(lower && higher) << c.lower << " " << c.higher;
    EXPECT_LT(*lower, *higher) << c.lower << " < " << c.higher;
    EXPECT_GT(*higher, *lower) << c.higher << " > " << c.lower;
  }
  // Build metadata and leading v's take no part in the order.
  EXPECT_EQ(*parseVersion("v0.1.0+build.7"), *parseVersion("0.1.0"));
  // Any number of leading lowercase v's is dropped, while an uppercase V is refused below.
  EXPECT_EQ(*parseVersion("vv0.1.0"), *parseVersion("0.1.0"));
}

// Refused forms include leading zeros in numbers and in numeric pre-release parts, empty
// identifiers, a bare trailing '-' or '+', surrounding spaces, a fourth number, and a major number
// too large to hold.
TEST(UpdaterVersion, RefusesWhatIsNotASemanticVersion) {
  for (const char* text :
       {"", "v", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "0.1.0-", "0.1.0-beta..1", "0.1.0-01",
        "0.1.0+", "-0.1.0", "0.1.0-bet@", " 0.1.0", "V0.1.0", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parseVersion(text)) << '"' << text << '"';
  }
  // text() drops the leading v but keeps the pre-release and build metadata.
  EXPECT_EQ(parseVersion("v0.2.0-rc.1+abc")->text(), "0.2.0-rc.1+abc");
}

// The nested form uses a platforms object keyed by target name; notes may hold any UTF-8 text.
TEST(UpdaterManifest, ReadsTheFieldsAndTheirAliases) {
  auto full = parseManifest(R"({"version": "v0.2.0", "notes": "修复若干问题",
      "pub_date": "2024-05-01T08:30:00.123+08:00",
      "platforms": {"linux-x86_64": {"url": "https://h/p", "signature": "c2ln"}}})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->version.text(), "0.2.0");
  EXPECT_EQ(full->notes, "修复若干问题");
  EXPECT_EQ(full->pubDate, "2024-05-01T08:30:00.123+08:00");
  EXPECT_FALSE(full->flat);
  // raw keeps the manifest's JSON as written, so the version there still carries its v.
  EXPECT_EQ(full->raw["version"], "v0.2.0");

  // "name" stands in for "version", and url and signature at the top level make the manifest flat,
  // leaving notes and pubDate empty.
  auto flat = parseManifest(R"({"name": "0.3.0", "url": "https://h/p", "signature": "c2ln"})");
  ASSERT_TRUE(flat) << flat.error();
  EXPECT_EQ(flat->version.text(), "0.3.0");
  EXPECT_FALSE(flat->notes);
  EXPECT_FALSE(flat->pubDate);
  ASSERT_TRUE(flat->flat);
  EXPECT_EQ(flat->flat->url, "https://h/p");
}

// The cases show which field each check names: a missing url or signature is an error only without
// a platforms object, and a date without a time fails the RFC 3339 check.
TEST(UpdaterManifest, RefusesMalformedManifestsWithTheReason) {
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"", "not valid JSON"},
      {"[1]", "not a JSON object"},
      {R"({"url": "https://h/p", "signature": "s"})", "no `version`"},
      {R"({"version": 2, "url": "https://h/p", "signature": "s"})", "`version` is not a string"},
      {R"({"version": "2", "url": "https://h/p", "signature": "s"})", "major.minor.patch"},
      {R"({"version": "0.2.0", "signature": "s"})", "no `url` string"},
      {R"({"version": "0.2.0", "url": "https://h/p"})", "no `signature` string"},
      {R"({"version": "0.2.0", "platforms": []})", "`platforms` is not an object"},
      {R"({"version": "0.2.0", "notes": 1, "platforms": {}})", "`notes` is not a string"},
      {R"({"version": "0.2.0", "pub_date": "2024-05-01", "platforms": {}})", "RFC 3339"},
  };
  for (const auto& c : cases) {
    auto manifest = parseManifest(c.body);
    ASSERT_FALSE(manifest) << c.body;
    EXPECT_NE(manifest.error().find(c.error), std::string::npos)
        << c.body << ": " << manifest.error();
  }
  // A body one byte over kMaxManifestBytes is refused even though it is only spaces.
  EXPECT_FALSE(parseManifest(std::string(kMaxManifestBytes + 1, ' ')));
}

// Accepted forms include lowercase t and z, a leap second, fractions and half-hour offsets; 2000
// is a leap year as a multiple of 400 while 1900 is not, and a space separator, a missing zone, an
// empty fraction, an offset without colon, trailing text and a one-digit month are refused.
TEST(UpdaterManifest, PublicationTimesMustBeRfc3339) {
  for (const char* good : {"2024-05-01T08:30:00Z", "2024-05-01t08:30:00z", "2024-02-29T23:59:60Z",
                           "2024-05-01T08:30:00.5-03:30", "2000-02-29T00:00:00+00:00"}) {
    EXPECT_TRUE(isRfc3339DateTime(good)) << good;
  }
  for (const char* bad :
       {"2024-05-01", "2024-05-01 08:30:00Z", "2024-05-01T08:30:00", "2023-02-29T08:30:00Z",
        "1900-02-29T08:30:00Z", "2024-13-01T08:30:00Z", "2024-04-31T08:30:00Z",
        "2024-05-01T24:00:00Z", "2024-05-01T08:30:00.Z", "2024-05-01T08:30:00+0800",
        "2024-05-01T08:30:00+08:00x", "2024-5-01T08:30:00Z"}) {
    EXPECT_FALSE(isRfc3339DateTime(bad)) << bad;
  }
}

// The plain os-arch name comes first and the name with the bundle type second; an unknown Windows
// bundle type adds no second name.
TEST(UpdaterTarget, NamesForLinuxAndWindowsBuilds) {
  struct Case {
    Target target;
    std::vector<std::string> names;
  } cases[] = {
      {{"linux", "x86_64", "bin"}, {"linux-x86_64", "linux-x86_64-bin"}},
      {{"windows", "x86_64", "nsis"}, {"windows-x86_64", "windows-x86_64-nsis"}},
      {{"windows", "x86_64", "unknown"}, {"windows-x86_64"}},
  };
  for (const auto& c : cases) EXPECT_EQ(targetNames(c.target), c.names) << c.target.os;
}

// Names are tried in the order targetNames gives, not the order of the JSON, and a failure lists
// every name tried.
TEST(UpdaterTarget, FindsThePackageOfThisTarget) {
  const std::string linux64 = R"("linux-x86_64": {"url": "https://h/linux", "signature": "s"})";
  const std::string windows = R"("windows-x86_64": {"url": "https://h/win", "signature": "s"})";
  const std::string nsisOnly =
      R"("windows-x86_64-nsis": {"url": "https://h/nsis", "signature": "s"})";
  const Target windowsNsis{"windows", "x86_64", "nsis"};
  const Target linuxBin{"linux", "x86_64", "bin"};
  struct Case {
    const char* name;
    std::string platforms;
    Target target;
    const char* url;  // empty: expect `error`
    const char* error;
  } cases[] = {
      {"plain name", "{" + linux64 + "," + windows + "}", linuxBin, "https://h/linux", ""},
      {"installer-specific name only", "{" + nsisOnly + "}", windowsNsis, "https://h/nsis", ""},
      {"both names, plain first", "{" + nsisOnly + "," + windows + "}", windowsNsis,
       "https://h/win", ""},
      {"only a Linux package for Windows", "{" + linux64 + "}", windowsNsis, "",
       "no package for this platform (tried windows-x86_64, windows-x86_64-nsis)"},
      {"only Windows packages for Linux", "{" + windows + "," + nsisOnly + "}", linuxBin, "",
       "(tried linux-x86_64, linux-x86_64-bin)"},
      {"entry without url", R"({"linux-x86_64": {"signature": "s"}})", linuxBin, "",
       "platform \"linux-x86_64\" has no `url` string"},
      {"entry not an object", R"({"linux-x86_64": "https://h/linux"})", linuxBin, "",
       "is not an object"},
  };
  for (const auto& c : cases) {
    auto manifest = parseManifest(R"({"version": "0.2.0", "platforms": )" + c.platforms + "}");
    ASSERT_TRUE(manifest) << c.name << ": " << manifest.error();
    auto package = findPackage(*manifest, targetNames(c.target));
    // An empty expected url marks a case that must fail with the stated message.
    if (std::string(c.url).empty()) {
      ASSERT_FALSE(package) << c.name;
      EXPECT_NE(package.error().message.find(c.error), std::string::npos)
          << c.name << ": " << package.error().message;
    } else {
      ASSERT_TRUE(package) << c.name << ": " << package.error().message;
      EXPECT_EQ(package->url, c.url) << c.name;
    }
  }
  // A flat manifest's single package serves any target.
  auto flat = parseManifest(R"({"version": "0.2.0", "url": "https://h/any", "signature": "s"})");
  EXPECT_EQ(findPackage(*flat, targetNames(linuxBin))->url, "https://h/any");
}

// Placeholders are written {{name}} or percent-encoded with %7B and %7D in either case; unknown
// names and single braces stay as written, and "{{{{arch}}}}" becomes "{{x86_64}}" because the
// result is not expanded again.
TEST(UpdaterEndpoint, ReplacesPlainAndPercentEncodedPlaceholders) {
  const Target target{"windows", "x86_64", "nsis"};
  struct Case {
    const char* endpoint;
    const char* expanded;
  } cases[] = {
      {"https://h/sevaro-updates/latest.json", "https://h/sevaro-updates/latest.json"},
      {"https://h/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}",
       "https://h/windows/x86_64/0.1.0?kind=nsis"},
      {"https://h/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/%7B%7Bcurrent_version%7D%7D/"
       "%7B%7Bbundle_type%7D%7D",
       "https://h/windows-x86_64/0.1.0/nsis"},
      {"https://h/{{unknown}}/{target}/{{target}", "https://h/{{unknown}}/{target}/{{target}"},
      {"https://h/{{{{arch}}}}", "https://h/{{x86_64}}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expandPlaceholders(c.endpoint, "0.1.0", target), c.expanded) << c.endpoint;
  }
  // manifestEndpoint builds the fixed HTTPS manifest address from a host and port.
  EXPECT_EQ(manifestEndpoint("127.0.0.1:8443"),
            "https://127.0.0.1:8443/sevaro-updates/latest.json");
}

// The scheme is matched without case, must be followed by "//" and a non-empty host, and leading
// spaces are refused.
TEST(UpdaterEndpoint, OnlyHttpsAddressesWithAHostAreAccepted) {
  for (const char* url : {"https://h/x", "HTTPS://h/x", "https://127.0.0.1:8443/x"}) {
    EXPECT_TRUE(isHttpsUrl(url)) << url;
  }
  for (const char* url : {"http://h/x", "https:/h/x", "https://", "https:///x", "ftp://h/x",
                          "file:///etc/passwd", "//h/x", " https://h/x", "httpss://h/x"}) {
    EXPECT_FALSE(isHttpsUrl(url)) << url;
  }
}

}  // namespace
}  // namespace sevaro::updater
