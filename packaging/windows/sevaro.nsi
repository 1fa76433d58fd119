; Per-user setup program of Sevaro for 64-bit Windows (no administrator rights),
; built by scripts/package-windows:
;   makensis -DVERSION=<x.y.z> -DPROGRAM=<sevaro.exe> -DOUTFILE=<setup.exe> sevaro.nsi
; Command line, besides NSIS's own /S (silent) and /D=<folder>:
;   /P       passive: progress only, no questions
;   /UPDATE  an update of the installed copy: no choice of folder
;   /R       start the program when done
;   /ARGS    the rest of the command line is the program's arguments (for /R)

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | PROGRAM | OUTFILE
  !error "VERSION, PROGRAM and OUTFILE must be defined (-DVERSION=... -DPROGRAM=... -DOUTFILE=...)"
!endif

!define PRODUCT "Sevaro"
!define PROGRAM_FILE "sevaro.exe"
; The update service tells an NSIS installation by this file beside the program.
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.kelvantor.sevarodesk"

!include "MUI2.nsh"
!include "FileFunc.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

Var Passive
Var Update
Var Restart
Var ProgramArgs

!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnlessAsking
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM_FILE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" ""

Function .onInit
  ${GetParameters} $0
  ; Our options stand before /ARGS; everything after it belongs to the program.
  StrCpy $ProgramArgs ""
  StrLen $2 $0
  StrCpy $1 0
  find_args:
    IntCmp $1 $2 options 0 options
    StrCpy $3 $0 5 $1
    StrCmp $3 "/ARGS" 0 next_char
    IntOp $4 $1 + 6
    StrCpy $ProgramArgs $0 "" $4
    StrCpy $0 $0 $1
    Goto options
  next_char:
    IntOp $1 $1 + 1
    Goto find_args
  options:
  StrCpy $Passive 0
  StrCpy $Update 0
  StrCpy $Restart 0
  ClearErrors
  ${GetOptions} $0 "/P" $1
  IfErrors +2
  StrCpy $Passive 1
  ClearErrors
  ${GetOptions} $0 "/UPDATE" $1
  IfErrors +2
  StrCpy $Update 1
  ClearErrors
  ${GetOptions} $0 "/R" $1
  IfErrors +2
  StrCpy $Restart 1
FunctionEnd

Function SkipUnlessAsking
  StrCmp $Passive 1 skip
  StrCmp $Update 1 skip
  Return
  skip:
    Abort
FunctionEnd

Function SkipWhenUnattended
  StrCmp $Passive 1 skip
  StrCmp $Restart 1 skip
  Return
  skip:
    Abort
FunctionEnd

; Files of a running copy cannot be replaced. An updating copy ends by itself
; right after it has started this installer, so wait for that first; then close
; the copy (asking first unless unattended), as its window only hides on close.
!macro DEFINE_CLOSE_RUNNING_COPY un
Function ${un}CloseRunningCopy
  IfFileExists "$INSTDIR\${PROGRAM_FILE}" 0 done
  StrCpy $R9 0
  StrCpy $R7 0
  check:
    ClearErrors
    FileOpen $R8 "$INSTDIR\${PROGRAM_FILE}" a
    IfErrors locked
    FileClose $R8
    Goto done
  locked:
    IntOp $R9 $R9 + 1
    IntCmp $R9 10 close wait close
  wait:
    Sleep 500
    Goto check
  close:
    StrCmp $R7 1 fail
    StrCmp $Passive 1 kill
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${PRODUCT} 正在运行。点击“确定”关闭它并继续。" /SD IDOK IDOK kill
    Abort
  kill:
    nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM ${PROGRAM_FILE}'
    Pop $R6
    StrCpy $R7 1
    StrCpy $R9 0
    Goto wait
  fail:
    MessageBox MB_OK|MB_ICONSTOP "无法关闭正在运行的 ${PRODUCT}，请退出它后重试。" /SD IDOK
    Abort
  done:
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_RUNNING_COPY ""
!insertmacro DEFINE_CLOSE_RUNNING_COPY "un."

Section
  SetShellVarContext current
  Call CloseRunningCopy
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM_FILE}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  StrCmp $Passive 1 0 +2
  SetAutoClose true
SectionEnd

Function .onInstSuccess
  StrCmp $Restart 1 0 done
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${PROGRAM_FILE}" $ProgramArgs'
  done:
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  StrCpy $Passive 0
  Call un.CloseRunningCopy
  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
