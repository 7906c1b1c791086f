; The Windows installer of 로미카, made by makensis (NSIS 3) from the folder that
; cmake/windows.cmake gathers (the romika_windows_packages target):
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DRC_VERSION=1.0.0.0 -DSTAGE=<folder>
;            -DICON=<romika.ico> -DMARKER=<packaging/INSTALLED> -DOUTFILE=<romika-1.0.0-setup.exe>
;            romika.nsi
; This file is UTF-8 with a byte order mark, so the Korean texts arrive intact.
;
; A per-user install: no administrator, the program in %LOCALAPPDATA%\Programs\romika, a
; Start-menu entry, a desktop shortcut (ticked by default, or as the last install left it; the
; player may untick it, and /NODESKTOP unticks it for an unattended install), an entry in the
; system's list of programs. The marker file INSTALLED makes the installed game keep its
; session rows in %LOCALAPPDATA%\romika\session_logs; they are the player's own and stay.
;
; A game running from the install folder would keep its files from being replaced or removed:
; before either, the installer asks the player to let it close the game (or, unattended, closes
; it itself) the way the window's close button does, so that the game writes its session row
; first. The uninstaller removes exactly what was installed and reports success only when all
; of it is gone.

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
!insertmacro ROMIKA_REQUIRE MARKER

Unicode true
; Only a 64-bit installer works everywhere the 64-bit program does (a 32-bit one would also
; be redirected to the 32-bit views of the file system and the registry).
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!define APP_NAME "로미카"
!define APP_KEY "romika"
!ifndef PUBLISHER
  !define PUBLISHER "Romika developers"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_KEY}"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_KEY}"
; Installing again goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${VERSION}"
; A file that cannot be written stops the install (다시 시도 or 취소): skipping it would leave an
; old program under the new version.
AllowSkipFiles off

VIProductVersion "${RC_VERSION}"
VIAddVersionKey /LANG=1042 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1042 "FileDescription" "${APP_NAME} 설치 프로그램"
VIAddVersionKey /LANG=1042 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1042 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1042 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1042 "ProductVersion" "${VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\romika.exe"

; The stock Korean texts put the name before "(을)를"; these are written for 로미카.
!define MUI_WELCOMEPAGE_TEXT "이 프로그램은 컴퓨터에 ${APP_NAME}를 설치합니다.$\r$\n$\r$\n\
  ${APP_NAME}가 실행 중이면 설치하기 전에 닫습니다. 하던 게임은 '중단'으로 기록됩니다.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_SUBTEXT "${APP_NAME}에서 설치할 것을 골라 주세요."
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_SUBTEXT "${APP_NAME}를 설치할 폴더를 골라 주세요."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${APP_NAME}를 다음 폴더에 설치합니다. 다른 폴더에 설치하려면 \
  '찾아보기'를 눌러 폴더를 골라 주세요. $_CLICK"
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_SUBTEXT "${APP_NAME}를 설치하는 동안 잠시 기다려 주세요."
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_HEADER_SUBTEXT "${APP_NAME}를 이 컴퓨터에서 제거합니다."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${APP_NAME}를 다음 폴더에서 제거합니다. 지금까지의 게임 기록은 \
  지우지 않습니다. $_CLICK"
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_SUBTEXT "${APP_NAME}를 제거하는 동안 잠시 기다려 주세요."
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "${APP_NAME}를 모두 제거했습니다."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "제거하지 못했습니다"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "${APP_NAME}의 파일이 남아 있습니다. 아래 내용을 확인해 주세요."
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Korean"

LangString ^DirBrowseText ${LANG_KOREAN} "${APP_NAME}를 설치할 폴더:"
LangString ^FileError_NoIgnore ${LANG_KOREAN} "다음 파일을 쓸 수 없습니다:$\r$\n$\t$\"$0$\"$\r$\n$\r$\n\
  ${APP_NAME}가 실행 중이면 닫은 뒤 '다시 시도'를 눌러 주세요. '취소'를 누르면 설치를 멈춥니다."
LangString RomikaRunning ${LANG_KOREAN} "${APP_NAME}가 실행 중입니다.$\r$\n$\r$\n\
  '확인'을 누르면 게임을 닫고 계속합니다. 하던 게임은 '중단'으로 기록됩니다.$\r$\n\
  '취소'를 누르면 아무것도 바꾸지 않고 멈춥니다."
LangString RomikaStillRunning ${LANG_KOREAN} "${APP_NAME}를 닫지 못했습니다.$\r$\n$\r$\n\
  ${APP_NAME} 창을 직접 닫은 뒤 '다시 시도'를 눌러 주세요. '취소'를 누르면 아무것도 바꾸지 않고 멈춥니다."
LangString RomikaNotClosed ${LANG_KOREAN} "${APP_NAME}가 실행 중이어서 닫지 못했습니다. 아무것도 바꾸지 않았습니다."
LangString RomikaLeftFiles ${LANG_KOREAN} "${APP_NAME}의 파일을 모두 지우지 못했습니다. 프로그램 목록에 남겨 두었으니 \
  ${APP_NAME}를 닫은 뒤 다시 제거해 주세요."

; ---- Finding and closing a running game ---------------------------------------------------------

; The game of this install folder: a visible top-level window of a process whose program file
; is $INSTDIR\romika.exe (names compared as long paths, without regard to case). Pushes the
; window, or 0.
!macro ROMIKA_FIND_GAME_WINDOW UN
Function ${UN}FindGameWindow
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $5 "$INSTDIR\romika.exe"
  System::Call 'kernel32::GetLongPathNameW(w r5, w .r4, i ${NSIS_MAX_STRLEN}) i .r0'
  ${If} $0 <> 0
    StrCpy $5 $4
  ${EndIf}
  StrCpy $0 0
  ${Do}
    System::Call 'user32::FindWindowExW(p 0, p r0, p 0, p 0) p .r0'
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    System::Call 'user32::IsWindowVisible(p r0) i .r1'
    ${If} $1 == 0
      ${Continue}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1) i'
    ; PROCESS_QUERY_LIMITED_INFORMATION
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r1) p .r2'
    ${If} $2 == 0
      ${Continue}
    ${EndIf}
    System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN}) i .r1'
    System::Call 'kernel32::CloseHandle(p r2)'
    ${If} $1 <> 0
      System::Call 'kernel32::GetLongPathNameW(w r3, w .r4, i ${NSIS_MAX_STRLEN}) i .r1'
      ${If} $1 <> 0
        StrCpy $3 $4
      ${EndIf}
      ${If} $3 == $5
        ${Break}
      ${EndIf}
    ${EndIf}
  ${Loop}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro ROMIKA_FIND_GAME_WINDOW ""
!insertmacro ROMIKA_FIND_GAME_WINDOW "un."

; Closes the game of this install folder, if one runs, as its close button would, and waits
; for it to end; asks first unless the install is unattended. Then the program file must be
; free. Stops the installer (exit status 2) when the player says no or the game cannot be
; closed: nothing has been changed then.
!macro ROMIKA_CLOSE_GAME UN
Function ${UN}CloseGame
  Push $0
  Push $1
  Push $2
  StrCpy $2 0 ; asked already
  ${Do}
    Call ${UN}FindGameWindow
    Pop $0
    ${If} $0 <> 0
      ${IfNot} ${Silent}
      ${AndIf} $2 == 0
        ${If} ${Cmd} `MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$(RomikaRunning)" IDCANCEL`
          SetErrorLevel 2
          Quit
        ${EndIf}
        StrCpy $2 1
      ${EndIf}
      DetailPrint "${APP_NAME}를 닫는 중..."
      System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1) i'
      ; SYNCHRONIZE, to wait for the process
      System::Call 'kernel32::OpenProcess(i 0x100000, i 0, i r1) p .r1'
      System::Call 'user32::PostMessageW(p r0, i 0x0010, p 0, p 0)' ; WM_CLOSE
      ${If} $1 <> 0
        System::Call 'kernel32::WaitForSingleObject(p r1, i 15000) i'
        System::Call 'kernel32::CloseHandle(p r1)'
      ${Else}
        Sleep 2000
      ${EndIf}
      ; Closed: look again, another copy may be running. Still there: see below.
      System::Call 'user32::IsWindow(p r0) i .r1'
      ${If} $1 == 0
        ${Continue}
      ${EndIf}
    ${EndIf}
    ; Whatever window it has or lacks, a program still running keeps its file open.
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\romika.exe"
      FileOpen $1 "$INSTDIR\romika.exe" a
      ${IfNot} ${Errors}
        FileClose $1
        ${Break}
      ${EndIf}
    ${Else}
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RomikaStillRunning)" IDRETRY`
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro ROMIKA_CLOSE_GAME ""
!insertmacro ROMIKA_CLOSE_GAME "un."

Section "${APP_NAME}" SecProgram
  SectionIn RO
  Call CloseGame
  SetOutPath "$INSTDIR"
  File "${STAGE}/romika.exe"
  File "/oname=INSTALLED" "${MARKER}"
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

; After the choices: an unticked shortcut that an earlier install made goes, and the choice is
; kept for the next install. Rows an older version wrote beside the program move to the
; per-user folder, where this one reads and writes them (unless that already has a file).
Section "-Choices"
  ${If} ${SectionIsSelected} ${SecDesktop}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DesktopShortcut" "1"
  ${Else}
    Delete "$DESKTOP\${APP_NAME}.lnk"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DesktopShortcut" "0"
  ${EndIf}
  StrCpy $0 "$INSTDIR\session_logs\orvel_73_romika_sessions.csv"
  StrCpy $1 "$LOCALAPPDATA\romika\session_logs"
  ${If} ${FileExists} $0
  ${AndIfNot} ${FileExists} "$1\orvel_73_romika_sessions.csv"
    CreateDirectory $1
    Rename $0 "$1\orvel_73_romika_sessions.csv"
    RMDir "$INSTDIR\session_logs"
  ${EndIf}
SectionEnd

; ---- Start -------------------------------------------------------------------------------------

; Shortcuts and the programs list of the current user only. The desktop shortcut is offered as
; the last install left it.
Function .onInit
  SetShellVarContext current
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DesktopShortcut"
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/NODESKTOP" $2
  ${If} $0 == "0"
  ${OrIfNot} ${Errors}
    !insertmacro UnselectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd


; ---- Uninstalling ------------------------------------------------------------------------------

; What was installed, file by file; the folder itself goes only when nothing else is left in
; it, so a session_logs folder that an older version left beside the program keeps the folder
; and itself. Should a file stay, the entry in the programs list stays too, to remove it later.
!macro ROMIKA_PROGRAM_FILES DO
  !insertmacro ${DO} "$INSTDIR\romika.exe"
  !insertmacro ${DO} "$INSTDIR\INSTALLED"
  !insertmacro ${DO} "$INSTDIR\README.md"
  !insertmacro ${DO} "$INSTDIR\RESEARCH_BASIS.md"
  !insertmacro ${DO} "$INSTDIR\OFL.txt"
  !insertmacro ${DO} "$INSTDIR\assets"
!macroend
!macro ROMIKA_REMOVE PATH
  ${If} ${FileExists} "${PATH}\*.*"
    RMDir /r "${PATH}"
  ${Else}
    Delete "${PATH}"
  ${EndIf}
!macroend
!macro ROMIKA_COUNT_LEFT PATH
  ${If} ${FileExists} "${PATH}"
    DetailPrint "남은 파일: ${PATH}"
    IntOp $0 $0 + 1
  ${EndIf}
!macroend

Section "Uninstall"
  Call un.CloseGame
  !insertmacro ROMIKA_PROGRAM_FILES ROMIKA_REMOVE
  StrCpy $0 0
  !insertmacro ROMIKA_PROGRAM_FILES ROMIKA_COUNT_LEFT
  ${If} $0 > 0
    SetErrorLevel 2
    MessageBox MB_OK|MB_ICONSTOP "$(RomikaLeftFiles)" /SD IDOK
    Abort
  ${EndIf}

  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  Delete "$DESKTOP\${APP_NAME}.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
