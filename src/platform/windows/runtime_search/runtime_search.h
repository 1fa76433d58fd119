#pragma once

// Where the web view runtime is: the search the documented loader makes, as a
// function of what it reads (registry, environment, files), so that every
// layout of an installation can be checked without Windows.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sevaro::platform::windows::runtime_search {

enum class Hive { CurrentUser, LocalMachine };

// What the search reads. Edge Update's keys are read in the 32-bit registry
// view, where it records installations, policies in the system's own view; a
// DWORD value reads as its decimal text.
class Sources {
 public:
  virtual ~Sources() = default;
  virtual std::optional<std::wstring> registryString(Hive hive, const std::wstring& key,
                                                     const std::wstring& name) const = 0;
  virtual std::optional<std::wstring> environment(const std::wstring& name) const = 0;
  virtual bool fileExists(const std::wstring& path) const = 0;
  // The file version of a program or DLL (e.g. 120.0.2210.91).
  virtual std::optional<std::wstring> fileVersion(const std::wstring& path) const = 0;
};

// How the runtime's entry point is told what it serves from: an installation
// that Edge Update keeps current, or a fixed-version runtime in a given folder.
enum class RuntimeKind { Installed = 0, FixedVersion = 1 };

struct Runtime {
  RuntimeKind kind = RuntimeKind::Installed;
  std::wstring folder;     // the version's folder
  std::wstring version;    // empty when a fixed-version runtime does not say
  std::wstring clientDll;  // folder\EBWebView\x64\EmbeddedBrowserWebView.dll
};

struct Program {
  std::wstring exeName;    // the value name of the per-application policies, e.g. sevaro.exe
  std::wstring exeFolder;  // a relative fixed-version folder is relative to this
};

enum class Refusal { Missing, TooOld };

struct NotFound {
  Refusal reason = Refusal::Missing;
  std::wstring version;  // for TooOld: the newest version found
};

// The runtime to start: a fixed-version folder when the environment or a
// policy names one (nothing else is then tried); otherwise the first channel,
// in the preferred order, with an installation of at least `minimumVersion`,
// per user before per machine, the ClientState record before the Clients one.
std::expected<Runtime, NotFound> findRuntime(const Sources& sources, const Program& program,
                                             const std::wstring& minimumVersion);

// The user data folder the environment or a policy imposes, if any.
std::optional<std::wstring> userDataFolderOverride(const Sources& sources, const Program& program);

// -1, 0 or 1 as dotted version `a` is lower than, equal to or higher than `b`.
int compareVersions(std::wstring_view a, std::wstring_view b);

// The oldest runtime that registers custom schemes.
inline constexpr std::wstring_view kMinimumRuntimeVersion = L"110.0.1587.40";

}  // namespace sevaro::platform::windows::runtime_search
