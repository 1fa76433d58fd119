// A stand-in for the program in the tests of the installers. It writes the
// path it runs from and then its arguments, one per line in UTF-8, to the file
// named by SEVARO_TEST_RECORD (through a temporary file, so a reader never
// sees half of it). Given the single argument "--stay", it then keeps running.

#include <windows.h>
// The other Windows headers build on this one.
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/windows/text/wide_text.h"

using sevaro::platform::windows::text::toUtf8;

int main() {
  wchar_t record[MAX_PATH];
  const DWORD recordLength = GetEnvironmentVariableW(L"SEVARO_TEST_RECORD", record, MAX_PATH);
  if (recordLength == 0 || recordLength >= MAX_PATH) return 2;
  wchar_t self[MAX_PATH];
  const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);

  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return 3;
  const std::wstring partial = std::wstring(record) + L".partial";
  {
    std::ofstream out(std::filesystem::path(partial), std::ios::binary | std::ios::trunc);
    out << toUtf8(std::wstring(self, selfLength)) << '\n';
    for (int i = 1; i < count; ++i) out << toUtf8(argv[i]) << '\n';
  }
  MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING);
  const bool stay = count == 2 && std::wstring(argv[1]) == L"--stay";
  LocalFree(static_cast<void*>(argv));
  if (stay) Sleep(120000);
  return 0;
}
