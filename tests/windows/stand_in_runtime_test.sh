#!/usr/bin/env bash
# The real sevaro.exe against a stand-in runtime client DLL registered under each
# installation layout, in the Wine prefix of scripts/test/windows: the program
# must find the right one, call it with the right arguments and say the right
# thing where it cannot start. Prints the matrix (layout | found | called with |
# message) and writes JUnit XML.
# Usage: stand_in_runtime_test.sh <sevaro.exe> <EmbeddedBrowserWebView.dll> <read_message_box.exe> <junit.xml>
set -uo pipefail
sevaro=$1 dll=$2 reader=$3 junit=$4
: "${WINEPREFIX:?run under scripts/test/windows}"
drive_c=$WINEPREFIX/drive_c
work=C:\\sevaro-stand-in
mkdir -p "$drive_c/sevaro-stand-in"
record_unix=$drive_c/sevaro-stand-in/record.txt
message_unix=$drive_c/sevaro-stand-in/message.txt
local_app_data=$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
stable='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
machine_folder='C:\Program Files (x86)\Microsoft\EdgeWebView\Application'
user_folder="$local_app_data\\Microsoft\\EdgeWebView\\Application"
client_dll='EBWebView\x64\EmbeddedBrowserWebView.dll'

unix_path() { local p=${1#C:\\}; echo "$drive_c/${p//\\//}"; }
reg() { wine reg "$@" >/dev/null 2>&1; }

# Puts the stand-in where `folder` (a Windows path) keeps its client DLL.
install_runtime() {
  local target
  target=$(unix_path "$1\\$client_dll")
  mkdir -p "$(dirname "$target")" && cp "$dll" "$target"
}

reset_layout() {
  reg delete 'HKLM\Software\Microsoft\EdgeUpdate' /f /reg:32
  reg delete 'HKLM\Software\Microsoft\EdgeUpdate' /f /reg:64
  reg delete 'HKCU\Software\Microsoft\EdgeUpdate' /f
  reg delete 'HKLM\Software\Policies\Microsoft\Edge' /f
  rm -rf "$drive_c/Program Files (x86)/Microsoft" "$(unix_path "$local_app_data")/Microsoft" \
         "$drive_c/FixedRuntime" "$drive_c/PolicyRuntime"
  unset WEBVIEW2_BROWSER_EXECUTABLE_FOLDER WEBVIEW2_USER_DATA_FOLDER SEVARO_STAND_IN_ANSWER
}

# Runs the program until it stops on its message box, which is read and dismissed.
run_program() {
  rm -f "$record_unix" "$message_unix"
  SEVARO_STAND_IN_RECORD="$work\\record.txt" wine "$sevaro" >/dev/null 2>&1 &
  local program=$!
  wine "$reader" "$work\\message.txt" 60 >/dev/null 2>&1 || echo "no message box" >"$message_unix"
  # A program that outlives its message box is a failure of its own.
  for _ in $(seq 1 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$program" 2>/dev/null; then kill "$program"; echo "still running" >>"$message_unix"; fi
  wait "$program" 2>/dev/null
}

passed=0 failed=0 cases=""
problems=()
expect_record() { grep -qxF -- "$1" "$record_unix" 2>/dev/null || problems+=("record lacks: $1"); }
expect_no_call() { [ ! -s "$record_unix" ] || problems+=("the runtime was called"); }
expect_message() { grep -qF -- "$1" "$message_unix" 2>/dev/null || problems+=("message lacks: $1"); }
xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }

finish_layout() {
  local name=$1 found called message
  found=$(sed -n 's/^dll=//p' "$record_unix" 2>/dev/null | sort -u | tr '\n' ' ')
  called=$(grep -E '^(call|runtimeType|userDataFolder|targetVersion|scheme|answer)=' "$record_unix" 2>/dev/null |
           tr '\n' ' ')
  message=$(sed -n 2p "$message_unix" 2>/dev/null)
  printf '%s | %s | %s | %s\n' "$name" "${found:-(none)}" "${called:-(not called)}" "$message"
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
    cases+="<testcase classname=\"StandInRuntime\" name=\"$(echo "$name" | xml_escape)\"/>"
  else
    failed=$((failed + 1))
    printf '  FAILED: %s\n' "${problems[@]}"
    cases+="<testcase classname=\"StandInRuntime\" name=\"$(echo "$name" | xml_escape)\"><failure message=\"$(printf '%s; ' "${problems[@]}" | xml_escape)\"/></testcase>"
  fi
  problems=()
}

app_data="$local_app_data\\com.kelvantor.sevarodesk"
no_view='Sevaro 无法显示界面：WebView2: creating the web view failed'
no_environment='Sevaro 无法显示界面：WebView2: creating the environment failed'
echo "layout | found | called with | message"

reset_layout
version=131.0.2903.146
install_runtime "$machine_folder\\$version"
reg add "HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$stable" /v EBWebView /t REG_SZ \
    /d "$machine_folder\\$version" /f /reg:32
run_program
expect_record "dll=$machine_folder\\$version\\$client_dll"
expect_record "checkRunningInstance=1"
expect_record "runtimeType=0"
expect_record "userDataFolder=$app_data"
expect_record "targetVersion=$version"
expect_record "language=zh-CN"
expect_record "browserArguments="
expect_record "scheme=sevaro secure=1 authority=1 allowedOrigins=sevaro://app"
expect_record "environment=queried"
expect_record "controller=requested parent=window"
expect_message "$no_view"
finish_layout "per machine, 32-bit view"

reset_layout
install_runtime "$machine_folder\\$version"
reg add "HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$stable" /v EBWebView /t REG_SZ \
    /d "$machine_folder\\$version" /f /reg:64
run_program
expect_no_call
expect_message "未找到 Microsoft Edge WebView2 运行时"
finish_layout "per machine, 64-bit view only (not where Edge Update writes)"

reset_layout
install_runtime "$machine_folder\\$version"
install_runtime "$user_folder\\130.0.2849.80"
reg add "HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$stable" /v EBWebView /t REG_SZ \
    /d "$machine_folder\\$version" /f /reg:32
reg add "HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$stable" /v EBWebView /t REG_SZ \
    /d "$user_folder\\130.0.2849.80" /f
export SEVARO_STAND_IN_ANSWER=fail-once
run_program
expect_record "dll=$user_folder\\130.0.2849.80\\$client_dll"
expect_record "targetVersion=130.0.2849.80"
expect_record "call=2"
expect_record "answer=E_FAIL"
expect_record "answer=environment"
expect_message "$no_view"
finish_layout "per user (before per machine), first creation fails"

reset_layout
install_runtime "$machine_folder\\$version"
install_runtime 'C:\FixedRuntime'
reg add "HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$stable" /v EBWebView /t REG_SZ \
    /d "$machine_folder\\$version" /f /reg:32
export WEBVIEW2_BROWSER_EXECUTABLE_FOLDER='C:\FixedRuntime' WEBVIEW2_USER_DATA_FOLDER='C:\Profiles\Sevaro'
export SEVARO_STAND_IN_ANSWER=fail
run_program
expect_record "dll=C:\\FixedRuntime\\$client_dll"
expect_record "runtimeType=1"
expect_record "targetVersion=120.0.2210.91"
expect_record 'userDataFolder=C:\Profiles\Sevaro'
expect_record "call=2"
expect_message "$no_environment"
finish_layout "override variables (fixed version, user data), creation fails twice"

reset_layout
install_runtime 'C:\PolicyRuntime'
reg add 'HKLM\Software\Policies\Microsoft\Edge\WebView2\BrowserExecutableFolder' /v sevaro.exe \
    /t REG_SZ /d 'C:\PolicyRuntime' /f
reg add 'HKCU\Software\Policies\Microsoft\Edge\WebView2\UserDataFolder' /v '*' \
    /t REG_SZ /d 'C:\PolicyProfiles' /f
run_program
expect_record "dll=C:\\PolicyRuntime\\$client_dll"
expect_record "runtimeType=1"
expect_record 'userDataFolder=C:\PolicyProfiles'
expect_message "$no_view"
reg delete 'HKCU\Software\Policies\Microsoft\Edge' /f
finish_layout "policy (fixed version for sevaro.exe, user data for *)"

reset_layout
install_runtime "$machine_folder\\109.0.1518.78"
reg add "HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$stable" /v EBWebView /t REG_SZ \
    /d "$machine_folder\\109.0.1518.78" /f /reg:32
run_program
expect_no_call
expect_message "109.0.1518.78"
expect_message "110.0.1587.40"
finish_layout "too old a version"

reset_layout
run_program
expect_no_call
expect_message "未找到 Microsoft Edge WebView2 运行时"
expect_message "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
finish_layout "none"

mkdir -p "$(dirname "$junit")"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites><testsuite name="StandInRuntime" tests="%d" failures="%d">%s</testsuite></testsuites>\n' \
  $((passed + failed)) "$failed" "$cases" >"$junit"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
