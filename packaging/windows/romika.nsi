; The Windows installer of 로미카, made by makensis (NSIS 3) from the folder that
; cmake/windows.cmake gathers (the romika_windows_packages target):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DRC_VERSION=1.0.0.0 -DSTAGE=<folder>
;            -DICON=<romika.ico> -DOUTFILE=<romika-1.0.0-setup.exe> romika.nsi
; This file is UTF-8 with a byte order mark, so the Korean texts arrive intact.
;
; A per-user install: no administrator, the program in %LOCALAPPDATA%\Programs\romika, a
; Start-menu entry, a desktop shortcut (ticked by default; the player may untick it), an entry
; in the system's list of programs. The uninstaller removes exactly what was installed: the
; session files (session_logs beside the program, and %LOCALAPPDATA%\romika\session_logs) are
; the player's own and stay.

!macro ROMIKA_REQUIRE NAME
  !ifndef ${NAME}
    !error "${NAME} must be defined with -D${NAME}=... (see the top of this file)"
  !endif
!macroend
!insertmacro ROMIKA_REQUIRE VERSION
!insertmacro ROMIKA_REQUIRE RC_VERSION
!insertmacro ROMIKA_REQUIRE STAGE
!insertmacro ROMIKA_REQUIRE ICON
!insertmacro ROMIKA_REQUIRE OUTFILE

Unicode true
; Only a 64-bit installer works everywhere the 64-bit program does (a 32-bit one would also
; be redirected to the 32-bit views of the file system and the registry).
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!define APP_NAME "로미카"
!define APP_KEY "romika"
!define PUBLISHER "Romika developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_KEY}"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_KEY}"
; Installing again goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"

VIProductVersion "${RC_VERSION}"
VIAddVersionKey /LANG=1042 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1042 "FileDescription" "${APP_NAME} 설치 프로그램"
VIAddVersionKey /LANG=1042 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1042 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\romika.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Korean"

; Shortcuts and the programs list of the current user only.
Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "${APP_NAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/romika.exe"
  File "${STAGE}/README.md"
  File "${STAGE}/RESEARCH_BASIS.md"
  File "${STAGE}/OFL.txt"
  SetOutPath "$INSTDIR\assets\fonts"
  File /r "${STAGE}/assets/fonts/*"
  ; Shortcuts start the game in its own folder.
  SetOutPath "$INSTDIR"

  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\romika.exe" "" "$INSTDIR\romika.exe" 0

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\romika.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB, for the programs list (the session files that come later are not counted).
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "바탕 화면 바로 가기" SecDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\${APP_NAME}.lnk" "$INSTDIR\romika.exe" "" "$INSTDIR\romika.exe" 0
SectionEnd

; What was installed, file by file; the folder itself goes only when nothing else is left in
; it, so a session_logs folder beside the program keeps the folder and itself.
Section "Uninstall"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$DESKTOP\${APP_NAME}.lnk"

  Delete "$INSTDIR\romika.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\RESEARCH_BASIS.md"
  Delete "$INSTDIR\OFL.txt"
  RMDir /r "$INSTDIR\assets"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
