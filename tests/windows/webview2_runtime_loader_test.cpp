// The search for the installed runtime, against Edge Update keys the tests
// write under HKCU, and the errors of a machine without the runtime.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/webview2/runtime_loader.h"

namespace sevaro::platform::windows::webview2 {
namespace {

constexpr const wchar_t* kStable = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kBeta = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr const wchar_t* kCanary = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";

// Two Edge Update roots (a machine-wide and a per-user one in the real search)
// under a scratch key, and a scratch folder for the installations.
class RuntimeSearch : public testing::Test {
 protected:
  void SetUp() override {
    base_ = L"Software\\SevaroTests\\RuntimeSearch" + std::to_wstring(GetCurrentProcessId());
    roots_ = {{HKEY_CURRENT_USER, base_ + L"\\Machine\\EdgeUpdate"},
              {HKEY_CURRENT_USER, base_ + L"\\User\\EdgeUpdate"}};
    folder_ = std::filesystem::temp_directory_path() /
              ("sevaro-runtime-search-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Registers `version` of channel `client` under root `root`; with `dll` the
  // client DLL exists on disk as well. An empty version writes no "pv".
  std::filesystem::path install(int root, const wchar_t* client, const std::wstring& version,
                                bool dll = true) {
    const std::filesystem::path location = folder_ / std::to_wstring(root) / client;
    if (dll) {
      const auto dllPath = location / version / L"EBWebView" / L"x64";
      std::filesystem::create_directories(dllPath);
      std::ofstream(dllPath / L"EmbeddedBrowserWebView.dll") << "MZ";
    }
    const std::wstring path = roots_[root].path + L"\\Clients\\" + client;
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    auto set = [&](const wchar_t* name, const std::wstring& value) {
      EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    };
    if (!version.empty()) set(L"pv", version);
    set(L"location", location.wstring());
    RegCloseKey(key);
    return location / version;
  }

  std::optional<InstalledRuntime> find(ChannelOrder order = ChannelOrder::MostStableFirst) {
    return findInstalledRuntime(roots_, order);
  }

  std::wstring base_;
  std::vector<RegistryRoot> roots_;
  std::filesystem::path folder_;
};

TEST_F(RuntimeSearch, NothingRegisteredFindsNothing) { EXPECT_FALSE(find()); }

TEST_F(RuntimeSearch, TakesTheHighestVersionOfAChannelFromEveryRoot) {
  install(0, kStable, L"120.0.2210.91");
  const auto newer = install(1, kStable, L"120.0.2210.133");
  const auto found = find();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->channel, Channel::Stable);
  EXPECT_EQ(found->version, L"120.0.2210.133");
  EXPECT_EQ(std::filesystem::path(found->folder), newer);
  EXPECT_EQ(std::filesystem::path(found->clientDll),
            newer / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll");
}

TEST_F(RuntimeSearch, SkipsAnEntryWithoutVersionOrWithoutItsDll) {
  install(0, kStable, L"");
  install(1, kStable, L"121.0.1.1", /*dll=*/false);
  EXPECT_FALSE(find());
  install(0, kBeta, L"122.0.5.0");
  const auto found = find();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->channel, Channel::Beta);
  EXPECT_EQ(found->version, L"122.0.5.0");
}

TEST_F(RuntimeSearch, ChannelOrderDecidesBetweenChannels) {
  install(0, kCanary, L"125.0.1.0");
  install(1, kStable, L"120.0.1.0");
  install(1, kBeta, L"123.0.1.0");
  const struct {
    ChannelOrder order;
    Channel channel;
    const wchar_t* version;
  } cases[] = {{ChannelOrder::MostStableFirst, Channel::Stable, L"120.0.1.0"},
               {ChannelOrder::LeastStableFirst, Channel::Canary, L"125.0.1.0"}};
  for (const auto& c : cases) {
    const auto found = find(c.order);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->channel, c.channel);
    EXPECT_EQ(found->version, c.version);
  }
}

TEST_F(RuntimeSearch, AVersionBeingRemovedIsNotAnInstallation) {
  install(0, kStable, L"0.0.0.0");
  EXPECT_FALSE(find());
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
               {L"120.0.1.0", L"120.0.1.0", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersions(c.a, c.b), c.order) << std::string(c.a, c.a + wcslen(c.a));
    EXPECT_EQ(compareVersions(c.b, c.a), -c.order);
  }
}

TEST(WebRuntime, ACleanMachineHasNoneAndSaysWhatToInstall) {
  const auto found = findWebRuntime();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), missingRuntimeMessage());
  EXPECT_NE(found.error().find("WebView2"), std::string::npos);
  EXPECT_NE(found.error().find("https://go.microsoft.com/fwlink/p/?LinkId=2124703"),
            std::string::npos);
}

TEST(WebRuntime, ACreationThatCannotStartIsAnError) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const struct {
    std::wstring dll;
    const char* error;
  } cases[] = {
      {L"C:\\nowhere\\EBWebView\\x64\\EmbeddedBrowserWebView.dll", "cannot load"},
      {std::wstring(system) + L"\\kernel32.dll",
       "has no CreateWebViewEnvironmentWithOptionsInternal"},
  };
  for (const auto& c : cases) {
    InstalledRuntime runtime{
        .channel = Channel::Stable, .version = L"1.0.0.0", .folder = L"", .clientDll = c.dll};
    const auto started = createEnvironment(runtime, L"C:\\data", nullptr, nullptr);
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find(c.error), std::string::npos) << started.error();
  }
}

}  // namespace
}  // namespace sevaro::platform::windows::webview2
