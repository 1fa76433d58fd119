// The web view runtime search over every installation layout the loader knows:
// one table, each layout of registry, environment and files -> the runtime
// chosen or the reason there is none. Runs on Linux and under Wine.
#include "platform/windows/runtime_search/runtime_search.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sevaro::platform::windows::runtime_search {
namespace {

constexpr const wchar_t* kStable = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kBeta = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr const wchar_t* kCanary = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
constexpr const wchar_t* kInternal = L"{BE59E8FD-089A-411B-A3B0-051D9E417818}";
constexpr const wchar_t* kDll = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr const wchar_t* kPolicies = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";

struct Value {
  Hive hive;
  std::wstring key;
  std::wstring name;
  std::wstring data;
};

class FakeSources final : public Sources {
 public:
  std::optional<std::wstring> registryString(Hive hive, const std::wstring& key,
                                             const std::wstring& name) const override {
    for (const auto& value : values) {
      if (value.hive == hive && value.key == key && value.name == name) return value.data;
    }
    return std::nullopt;
  }
  std::optional<std::wstring> environment(const std::wstring& name) const override {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }
  bool fileExists(const std::wstring& path) const override { return files.contains(path); }
  std::optional<std::wstring> fileVersion(const std::wstring& path) const override {
    const auto found = versions.find(path);
    if (found == versions.end()) return std::nullopt;
    return found->second;
  }

  std::vector<Value> values;
  std::map<std::wstring, std::wstring> variables;
  std::set<std::wstring> files;
  std::map<std::wstring, std::wstring> versions;
};

// Pieces of a layout.
struct Piece {
  enum Kind { ClientState, Clients, Variable, Policy, DllOnDisk } kind;
  Hive hive = Hive::LocalMachine;
  std::wstring a;  // channel, variable name, policy name or folder
  std::wstring b;  // folder, value, policy value name or version
  std::wstring c;  // ClientState: whether the DLL exists; Clients: version; Policy: value
};

// With `dll` false the record stays but the runtime's files are gone.
Piece clientState(Hive hive, const wchar_t* channel, std::wstring folder, bool dll = true) {
  return {Piece::ClientState, hive, channel, std::move(folder), dll ? L"dll" : L""};
}
Piece clients(Hive hive, const wchar_t* channel, std::wstring location, std::wstring version) {
  return {Piece::Clients, hive, channel, std::move(location), std::move(version)};
}
Piece variable(std::wstring name, std::wstring value) {
  return {Piece::Variable, Hive::LocalMachine, std::move(name), std::move(value), L""};
}
Piece policy(Hive hive, std::wstring setting, std::wstring valueName, std::wstring value) {
  return {Piece::Policy, hive, std::move(setting), std::move(valueName), std::move(value)};
}
Piece dllIn(std::wstring folder, std::wstring version = L"") {
  return {Piece::DllOnDisk, Hive::LocalMachine, std::move(folder), std::move(version), L""};
}

FakeSources build(const std::vector<Piece>& pieces) {
  FakeSources sources;
  const std::wstring edgeUpdate = L"Software\\Microsoft\\EdgeUpdate\\";
  for (const auto& piece : pieces) {
    switch (piece.kind) {
      case Piece::ClientState:
        sources.values.push_back(
            {piece.hive, edgeUpdate + L"ClientState\\" + piece.a, L"EBWebView", piece.b});
        if (!piece.c.empty()) sources.files.insert(piece.b + kDll);
        break;
      case Piece::Clients: {
        const std::wstring key = edgeUpdate + L"Clients\\" + piece.a;
        sources.values.push_back({piece.hive, key, L"location", piece.b});
        sources.values.push_back({piece.hive, key, L"pv", piece.c});
        std::wstring location = piece.b;
        if (location.ends_with(L"\\")) location.pop_back();
        sources.files.insert(location + L"\\" + piece.c + kDll);
        break;
      }
      case Piece::Variable:
        sources.variables[piece.a] = piece.b;
        break;
      case Piece::Policy:
        sources.values.push_back({piece.hive, kPolicies + piece.a, piece.b, piece.c});
        break;
      case Piece::DllOnDisk:
        sources.files.insert(piece.a + kDll);
        if (!piece.b.empty()) sources.versions[piece.a + kDll] = piece.b;
        break;
    }
  }
  return sources;
}

constexpr Hive HKLM = Hive::LocalMachine;
constexpr Hive HKCU = Hive::CurrentUser;
const std::wstring kMachine = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\";
const std::wstring kUser = L"C:\\Users\\u\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\";

struct Expected {
  std::optional<RuntimeKind> kind;  // nothing: not found
  std::wstring folder;
  std::wstring version;
  Refusal refusal = Refusal::Missing;
};

Expected installed(std::wstring folder, std::wstring version) {
  return {RuntimeKind::Installed, std::move(folder), std::move(version)};
}
Expected fixed(std::wstring folder, std::wstring version) {
  return {RuntimeKind::FixedVersion, std::move(folder), std::move(version)};
}
Expected missing() { return {}; }
Expected tooOld(std::wstring version) {
  return {std::nullopt, L"", std::move(version), Refusal::TooOld};
}

TEST(RuntimeSearch, EachLayoutFindsTheRuntimeTheLoaderWouldStart) {
  const struct {
    const char* layout;
    std::vector<Piece> pieces;
    Expected expected;
  } cases[] = {
      {"nothing installed", {}, missing()},
      {"per machine (32-bit view)",
       {clientState(HKLM, kStable, kMachine + L"131.0.2903.146")},
       installed(kMachine + L"131.0.2903.146", L"131.0.2903.146")},
      {"per user before per machine",
       {clientState(HKLM, kStable, kMachine + L"131.0.2903.146"),
        clientState(HKCU, kStable, kUser + L"130.0.1.0")},
       installed(kUser + L"130.0.1.0", L"130.0.1.0")},
      {"a record whose DLL is gone is passed over",
       {clientState(HKCU, kStable, kUser + L"130.0.1.0", /*dll=*/false),
        clientState(HKLM, kStable, kMachine + L"131.0.2903.146")},
       installed(kMachine + L"131.0.2903.146", L"131.0.2903.146")},
      {"ClientState before the older Clients record",
       {clients(HKCU, kStable, kUser, L"129.0.0.1"),
        clientState(HKLM, kStable, kMachine + L"131.0.2903.146")},
       installed(kMachine + L"131.0.2903.146", L"131.0.2903.146")},
      {"Clients record alone (pv and location)",
       {clients(HKCU, kStable, kUser, L"129.0.0.1")},
       installed(kUser + L"129.0.0.1", L"129.0.0.1")},
      {"a location with a trailing separator",
       {clients(HKLM, kStable, kMachine, L"128.0.0.1")},
       installed(kMachine + L"128.0.0.1", L"128.0.0.1")},
      {"a channel being removed (0.0.0.0) is none",
       {clients(HKLM, kStable, kMachine, L"0.0.0.0")},
       missing()},
      {"a relative folder in the registry is never loaded",
       {clientState(HKLM, kStable, L"EdgeWebView\\131.0.1.1")},
       missing()},
      {"most stable channel first",
       {clientState(HKLM, kCanary, kMachine + L"133.0.1.0"),
        clientState(HKLM, kBeta, kMachine + L"132.0.1.0")},
       installed(kMachine + L"132.0.1.0", L"132.0.1.0")},
      {"the environment asks for the least stable first",
       {clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        clientState(HKLM, kCanary, kMachine + L"133.0.1.0"),
        variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1")},
       installed(kMachine + L"133.0.1.0", L"133.0.1.0")},
      {"a channel preference of 0 keeps the order",
       {clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        clientState(HKLM, kCanary, kMachine + L"133.0.1.0"),
        variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"0")},
       installed(kMachine + L"131.0.1.0", L"131.0.1.0")},
      {"a policy for this program asks for the least stable first",
       {clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        clientState(HKLM, kCanary, kMachine + L"133.0.1.0"),
        policy(HKCU, L"ReleaseChannelPreference", L"sevaro.exe", L"1")},
       installed(kMachine + L"133.0.1.0", L"133.0.1.0")},
      {"a policy for another program does not apply",
       {clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        clientState(HKLM, kCanary, kMachine + L"133.0.1.0"),
        policy(HKLM, L"ReleaseChannelPreference", L"other.exe", L"1")},
       installed(kMachine + L"131.0.1.0", L"131.0.1.0")},
      {"a policy for every program (*) applies",
       {clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        clientState(HKLM, kCanary, kMachine + L"133.0.1.0"),
        policy(HKLM, L"ReleaseChannelPreference", L"*", L"1")},
       installed(kMachine + L"133.0.1.0", L"133.0.1.0")},
      {"the internal channel, last",
       {clientState(HKLM, kInternal, kMachine + L"134.0.1.0")},
       installed(kMachine + L"134.0.1.0", L"134.0.1.0")},
      {"the internal channel stays last in the reversed order",
       {clientState(HKLM, kInternal, kMachine + L"134.0.1.0"),
        clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1")},
       installed(kMachine + L"131.0.1.0", L"131.0.1.0")},
      {"a fixed-version folder from the environment",
       {clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"D:\\Runtime\\Fixed\\"),
        dllIn(L"D:\\Runtime\\Fixed", L"120.0.2210.91")},
       fixed(L"D:\\Runtime\\Fixed", L"120.0.2210.91")},
      {"a relative fixed-version folder is beside the program",
       {variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"runtime"),
        dllIn(L"C:\\Apps\\Sevaro\\runtime", L"125.0.1.0")},
       fixed(L"C:\\Apps\\Sevaro\\runtime", L"125.0.1.0")},
      {"a fixed-version folder named by version says its version",
       {variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"D:\\Runtime\\126.0.1.0"),
        dllIn(L"D:\\Runtime\\126.0.1.0")},
       fixed(L"D:\\Runtime\\126.0.1.0", L"126.0.1.0")},
      {"a fixed-version folder without the runtime is not replaced by an installed one",
       {clientState(HKLM, kStable, kMachine + L"131.0.1.0"),
        variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"D:\\Empty")},
       missing()},
      {"a fixed-version folder as a machine policy",
       {policy(HKLM, L"BrowserExecutableFolder", L"sevaro.exe", L"E:\\WebView"),
        dllIn(L"E:\\WebView", L"121.0.1.0")},
       fixed(L"E:\\WebView", L"121.0.1.0")},
      {"the machine's policy before the user's",
       {policy(HKCU, L"BrowserExecutableFolder", L"sevaro.exe", L"F:\\User"),
        policy(HKLM, L"BrowserExecutableFolder", L"*", L"E:\\Machine"),
        dllIn(L"F:\\User", L"121.0.1.0"), dllIn(L"E:\\Machine", L"122.0.1.0")},
       fixed(L"E:\\Machine", L"122.0.1.0")},
      {"the environment before a policy",
       {policy(HKLM, L"BrowserExecutableFolder", L"sevaro.exe", L"E:\\WebView"),
        variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"D:\\Fixed"),
        dllIn(L"E:\\WebView", L"121.0.1.0"), dllIn(L"D:\\Fixed", L"123.0.1.0")},
       fixed(L"D:\\Fixed", L"123.0.1.0")},
      {"an installation too old for custom schemes",
       {clientState(HKLM, kStable, kMachine + L"109.0.1518.78")},
       tooOld(L"109.0.1518.78")},
      {"one patch short of the oldest that serves",
       {clientState(HKLM, kStable, kMachine + L"110.0.1587.39")},
       tooOld(L"110.0.1587.39")},
      {"exactly the oldest that serves",
       {clientState(HKLM, kStable, kMachine + L"110.0.1587.40")},
       installed(kMachine + L"110.0.1587.40", L"110.0.1587.40")},
      {"a too old channel is passed over for one that serves",
       {clientState(HKLM, kStable, kMachine + L"108.0.1.0"),
        clientState(HKLM, kBeta, kMachine + L"111.0.1.0")},
       installed(kMachine + L"111.0.1.0", L"111.0.1.0")},
      {"the newest of several too old versions is named",
       {clientState(HKCU, kStable, kUser + L"105.0.1.0"),
        clientState(HKLM, kStable, kMachine + L"108.0.1.0")},
       tooOld(L"108.0.1.0")},
      {"a fixed-version runtime too old",
       {variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"D:\\Old"),
        dllIn(L"D:\\Old", L"100.0.1185.36")},
       tooOld(L"100.0.1185.36")},
  };
  const Program program{.exeName = L"sevaro.exe", .exeFolder = L"C:\\Apps\\Sevaro"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const FakeSources sources = build(c.pieces);
    const auto found = findRuntime(sources, program, std::wstring(kMinimumRuntimeVersion));
    if (!c.expected.kind) {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().reason, c.expected.refusal);
      EXPECT_EQ(found.error().version, c.expected.version);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, *c.expected.kind);
    EXPECT_EQ(found->folder, c.expected.folder);
    EXPECT_EQ(found->version, c.expected.version);
    EXPECT_EQ(found->clientDll, c.expected.folder + kDll);
  }
}

TEST(RuntimeSearch, TheUserDataFolderComesFromTheEnvironmentOrAPolicy) {
  const struct {
    std::vector<Piece> pieces;
    std::optional<std::wstring> folder;
  } cases[] = {
      {{}, std::nullopt},
      {{variable(L"WEBVIEW2_USER_DATA_FOLDER", L"D:\\Data")}, L"D:\\Data"},
      {{variable(L"WEBVIEW2_USER_DATA_FOLDER", L"")}, std::nullopt},
      {{policy(HKCU, L"UserDataFolder", L"sevaro.exe", L"E:\\Profiles")}, L"E:\\Profiles"},
      {{policy(HKCU, L"UserDataFolder", L"sevaro.exe", L"E:\\Profiles"),
        variable(L"WEBVIEW2_USER_DATA_FOLDER", L"D:\\Data")},
       L"D:\\Data"},
  };
  const Program program{.exeName = L"sevaro.exe", .exeFolder = L"C:\\Apps\\Sevaro"};
  for (const auto& c : cases) {
    EXPECT_EQ(userDataFolderOverride(build(c.pieces), program), c.folder);
  }
}

TEST(RuntimeVersions, CompareAsNumbersPartByPart) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    int order;
  } cases[] = {{L"120.0.2210.91", L"120.0.2210.133", -1},
               {L"121.0.0.0", L"120.9.9999.9", 1},
               {L"120.0", L"120.0.0.0", 0},
               {L"9.0.0.0", L"10.0.0.0", -1},
               {L"110.0.1587.40", L"110.0.1587.40", 0},
               {L"110.0.1587.39", L"110.0.1587.40", -1},
               {L"110.0.1588.0", L"110.0.1587.40", 1},
               {L"120.0.1.0", L"120.0.1.0", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.order) << std::string(c.a, c.a + wcslen(c.a));
    EXPECT_EQ(compareVersions(c.b, c.a), -c.order);
  }
}

}  // namespace
}  // namespace sevaro::platform::windows::runtime_search
