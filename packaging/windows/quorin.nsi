; The Windows installer of Quorin: puts the deployed program folder (the program, windeployqt's
; Qt files, libmpv, the fonts; see docs/windows.md) into Program Files for every user of the PC,
; with a Start-menu and a desktop shortcut and an uninstaller that appears under Apps & features.
;
;   makensis /DVERSION=1.0.0 /DPAYLOAD=C:\build\deploy /DOUTFILE=quorin-1.0.0-setup.exe quorin.nsi
;
; VERSION is the CMake project version; PAYLOAD must hold quorin.exe at its top.
;
; Run by a school's deployment:
;   quorin-1.0.0-setup.exe /S [/INI=\\server\share\quorin.ini] [/D=C:\Program Files\Quorin]
;       installs silently; /INI copies the school's settings beside the program (a file that cannot
;       be read stops the installation, exit code 2). Installing over an earlier version keeps the
;       quorin.ini that is there unless /INI gives another.
;   "C:\Program Files\Quorin\uninstall.exe" /S [/REMOVESETTINGS]
;       removes the program; the school's quorin.ini and every user's settings, log and video
;       cache stay unless /REMOVESETTINGS is given (interactively: the ticked component).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!ifndef VERSION
  !error "Pass the program version: /DVERSION=x.y.z"
!endif
!ifndef PAYLOAD
  !error "Pass the deployed program folder: /DPAYLOAD=<folder>"
!endif
!ifndef OUTFILE
  !define OUTFILE "quorin-${VERSION}-setup.exe"
!endif

!define PRODUCT_NAME "Quorin双师"
!define PRODUCT_EXE "quorin.exe"
!define PUBLISHER "Quorin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin"
!define PROFILE_LIST "SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList"
; The program's own folder in each user's local application data: settings.ini, the log and the
; video cache (Qt's per-user locations for an application named Quorin).
!define USER_DATA_DIR "AppData\Local\Quorin"

Name "${PRODUCT_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quorin"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT_NAME} ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PRODUCT_EXE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Var SchoolIni

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/INI=" $SchoolIni
  ${If} ${Errors}
    StrCpy $SchoolIni ""
  ${ElseIfNot} ${FileExists} $SchoolIni
    ; A mistyped share path must not leave every classroom with a program that reaches no service.
    MessageBox MB_ICONSTOP "找不到配置文件：$SchoolIni" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd

; The uninstaller removes what is in the folder, so the folder must be the program's own: one
; named Quorin, never a drive or a shared folder picked by mistake.
Function .onVerifyInstDir
  ${GetFileName} "$INSTDIR" $0
  StrCmp $0 "Quorin" +2
    Abort
FunctionEnd

Section "Quorin"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${PAYLOAD}\*.*"
  ${If} $SchoolIni != ""
    ClearErrors
    CopyFiles /SILENT "$SchoolIni" "$INSTDIR\quorin.ini"
    ${If} ${Errors}
      MessageBox MB_ICONSTOP "无法复制配置文件：$SchoolIni" /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PRODUCT_EXE}"
  CreateShortcut "$DESKTOP\${PRODUCT_NAME}.lnk" "$INSTDIR\${PRODUCT_EXE}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT_EXE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Optional, before the program's own removal so that the folder goes when nothing is left in it.
Section /o "un.删除配置、所有用户的设置、日志和视频缓存" UnSettings
  Delete "$INSTDIR\quorin.ini"
  ; Every profile of the PC (the settings are per user), then the uninstalling user's own.
  StrCpy $0 0
  ${Do}
    EnumRegKey $1 HKLM "${PROFILE_LIST}" $0
    ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
    ReadRegStr $2 HKLM "${PROFILE_LIST}\$1" "ProfileImagePath"
    ExpandEnvStrings $2 $2
    ${If} $2 != ""
      RMDir /r "$2\${USER_DATA_DIR}"
    ${EndIf}
    IntOp $0 $0 + 1
  ${Loop}
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\Quorin"
SectionEnd

Section "-un.Quorin"
  SetShellVarContext all
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  Delete "$DESKTOP\${PRODUCT_NAME}.lnk"
  ; Everything in the folder but the school's quorin.ini; last, so that a finished removal of
  ; the program's files means a finished uninstall.
  FindFirst $0 $1 "$INSTDIR\*"
  ${DoWhile} $1 != ""
    ${If} $1 == "."
    ${OrIf} $1 == ".."
    ${OrIf} $1 == "quorin.ini"
      ; kept
    ${ElseIf} ${FileExists} "$INSTDIR\$1\*.*"
      RMDir /r "$INSTDIR\$1"
    ${Else}
      Delete "$INSTDIR\$1"
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  ; Gone unless the school's settings are still there.
  RMDir "$INSTDIR"
SectionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSettings}
  ${EndIf}
FunctionEnd
