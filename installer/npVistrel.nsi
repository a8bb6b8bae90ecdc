; The Windows installer of npVistrel: puts npVistrel.dll, Scribe.dll and the
; camera SDK (QelCameraInterface.dll) into one folder and registers the
; plug-in under Software\MozillaPlugins, for the current user (HKCU) or for
; all users (HKLM); beside them the bridge, and the relay that the browser
; extension starts as its native messaging host, registered for Chrome,
; Edge, Chromium and Firefox in the same hive. Built by installer/CMakeLists.txt, which passes
; BUILD_FACTS, the generated file with the versions and the files to ship.
;
; Command line: /S silent; /AllUsers or /CurrentUser the install mode
; (default: all users when the account may, else the current user);
; /D=FOLDER the install folder (last, unquoted, as NSIS wants it).
; The site lock: /Sites=ORIGINS (comma-separated and quoted, since an
; unquoted value ends at the next "/": e.g.
; /Sites="https://counter.bank.example,https://*.branch.example"), /Folders=
; (';'-separated full paths of folders pages may name) and /AskUnlisted
; (ask the user about other sites; /AskUnlisted=0 not), written under
; Software\npVistrel of the install mode's hive; a page asks for the sites
; when they were not given. A value the plug-in could not use is refused
; before anything is written (exit code 2), by the plug-in's own rules
; (npVistrelSetupCheck.dll); so is an install on a PC where the MSI package
; is installed.

Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true

!include "${BUILD_FACTS}"
!addplugindir /x86-unicode "${SETUP_CHECK_DIR}"
!addplugindir /x86-unicode "${SIGNED_NSIS_PLUGIN_DIR}"

!define PRODUCT_NAME "npVistrel"
!define VENDOR "npVistrel"
!define MIME_TYPE "application/Halvane"
!define FILE_SUFFIXES "rts"
!define PLUGIN_KEY "Software\MozillaPlugins\${PLUGIN_ID}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "npVistrelBridge"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_NAME}"
!define SITE_LOCK_KEY "Software\npVistrel"
!define PLUGIN_DESCRIPTION "npVistrel document camera plug-in, with the ${SDK_DESCRIPTION}"
; Where each browser looks for the relay's manifest (the key's default value).
!define CHROME_HOST_KEY "Software\Google\Chrome\NativeMessagingHosts\${HOST_NAME}"
!define EDGE_HOST_KEY "Software\Microsoft\Edge\NativeMessagingHosts\${HOST_NAME}"
!define CHROMIUM_HOST_KEY "Software\Chromium\NativeMessagingHosts\${HOST_NAME}"
!define FIREFOX_HOST_KEY "Software\Mozilla\NativeMessagingHosts\${HOST_NAME}"

Name "${PRODUCT_NAME} ${PRODUCT_VERSION} (${SDK_DESCRIPTION})"
OutFile "${SETUP_FILE}"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

VIProductVersion "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Setup of ${PLUGIN_DESCRIPTION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) npVistrel"

; Per-user or per-machine, by page or command line. The default folders are
; "$PROGRAMFILES\npVistrel" and the user's own programs folder.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT_NAME}"
!define MULTIUSER_INSTALLMODE_FUNCTION KeepCommandLineFolder
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Setup of ${PRODUCT_NAME} ${PRODUCT_VERSION}"
!if "${SDK_KIND}" == "virtual-camera"
  !define MUI_WELCOMEPAGE_TEXT "This installs the npVistrel document camera plug-in ${PRODUCT_VERSION} for NPAPI browsers, with the virtual camera: a simulated camera SDK that answers like a camera, for trying pages on a PC without one.$\r$\n$\r$\nOn a counter PC with the document camera, install the build made with the vendor's camera SDK instead.$\r$\n$\r$\nClose the browsers before you go on."
  !define MUI_FINISHPAGE_TEXT "npVistrel ${PRODUCT_VERSION} is installed with the virtual camera (no real camera is driven).$\r$\n$\r$\nStart the browser again to load the plug-in."
!else
  !define MUI_WELCOMEPAGE_TEXT "This installs the npVistrel document camera plug-in ${PRODUCT_VERSION} for NPAPI browsers, with the vendor's camera SDK, which drives the document camera attached to this PC.$\r$\n$\r$\nClose the browsers before you go on."
  !define MUI_FINISHPAGE_TEXT "npVistrel ${PRODUCT_VERSION} is installed with the vendor's camera SDK.$\r$\n$\r$\nStart the browser again to load the plug-in."
!endif

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
Page custom SitesPage SitesPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The folder given with /D=, which the install mode must not replace.
Var CommandLineFolder
; The site lock's values from the command line or the sites page.
Var Sites
Var Folders
Var AskUnlisted
Var SitesField

; Ends the setup program before it has written anything: the message on
; screen (none when silent) and exit code 2. Stack: the message.
Function RefuseToInstall
  Exch $0
  MessageBox MB_ICONSTOP|MB_OK $0 /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

; The site-lock values judged as the plug-in reads them. Stack: the
; /AskUnlisted text ("", 0 or 1), then on top of it the folders, then the
; sites; gives "" or the refusal.
!macro CHECK_SITE_LOCK_VALUES RESULT SITES FOLDERS ASK
  Push "${ASK}"
  Push "${FOLDERS}"
  Push "${SITES}"
  npVistrelSetupCheck::SiteLockValues
  Pop ${RESULT}
!macroend

Function .onInit
  SetRegView 32
  StrCpy $CommandLineFolder $INSTDIR
  ; The MSI package's install owns the same keys and files: this program's
  ; uninstaller would take them away from under it.
  System::Call 'msi::MsiEnumRelatedProductsW(w "${MSI_UPGRADE_CODE}", i 0, i 0, w .r1) i .r0'
  ${If} $0 == 0
    Push "npVistrel is installed on this PC by its MSI package ($1): this setup program does not install over it. Keep the MSI install (repair it with msiexec /fa $1), or remove it first (msiexec /x $1)."
    Call RefuseToInstall
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/Sites=" $Sites
  ClearErrors
  ${GetOptions} $0 "/Folders=" $Folders
  ClearErrors
  ${GetOptions} $0 "/AskUnlisted" $1
  ${IfNot} ${Errors}
    ; "/AskUnlisted" alone is 1; "/AskUnlisted=0" or "=1" says which.
    StrCpy $2 $1 1
    ${If} $2 == "="
      StrCpy $1 $1 "" 1
    ${ElseIf} $1 == ""
      StrCpy $1 1
    ${EndIf}
    StrCpy $AskUnlisted $1
  ${EndIf}
  !insertmacro CHECK_SITE_LOCK_VALUES $0 $Sites $Folders $AskUnlisted
  ${If} $0 != ""
    Push "$0$\r$\n$\r$\nNothing was installed. A value with a / in it must be quoted on the command line: /Sites=$\"https://counter.bank.example,https://*.branch.example$\"."
    Call RefuseToInstall
  ${EndIf}
  !insertmacro MULTIUSER_INIT
FunctionEnd

; Which web sites may use the camera: only pages of these origins (and the
; PC's own pages) reach the device.
Function SitesPage
  ${If} $Sites != ""
    Abort  ; given on the command line
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Allowed web sites" "Only the sites listed here may use the document camera."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "The web sites (origins) whose pages may use the camera and the card readers, separated by commas, for example https://counter.bank.example,https://*.branch.example. Pages of this PC itself (localhost, files) may always. Leave it empty to decide later (see the security page of the reference)."
  Pop $0
  ${NSD_CreateText} 0 44u 100% 12u ""
  Pop $SitesField
  nsDialogs::Show
FunctionEnd

Function SitesPageLeave
  ${NSD_GetText} $SitesField $Sites
  !insertmacro CHECK_SITE_LOCK_VALUES $0 $Sites "" ""
  ${If} $0 != ""
    MessageBox MB_ICONEXCLAMATION|MB_OK $0
    Abort  ; stays on the page
  ${EndIf}
FunctionEnd

; A REG_MULTI_SZ of one string, in the install mode's hive (32-bit view):
; the plug-in splits the string at commas or semicolons itself.
; Stack: value name, text.
Function WriteSiteLockList
  Exch $0  ; the name
  Exch
  Exch $1  ; the text
  Push $2
  Push $3
  Push $4
  Push $5
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $2 0x80000002
  ${Else}
    StrCpy $2 0x80000001
  ${EndIf}
  ; KEY_WRITE | KEY_WOW64_32KEY
  System::Call 'advapi32::RegCreateKeyExW(p r2, w "${SITE_LOCK_KEY}", i 0, p 0, i 0, i 0x20206, p 0, *p .r3, p 0) i .r4'
  ${If} $4 == 0
    ; The text and two terminators, in a zeroed block of its own.
    StrLen $4 $1
    IntOp $4 $4 + 2
    IntOp $4 $4 * 2
    System::Alloc $4
    Pop $5
    System::Call 'kernel32::lstrcpyW(p r5, w r1)'
    System::Call 'advapi32::RegSetValueExW(p r3, w r0, i 0, i 7, p r5, i r4) i .r4'
    System::Free $5
    System::Call 'advapi32::RegCloseKey(p r3)'
  ${EndIf}
  ${If} $4 != 0
    SetErrors
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Called whenever the install mode (and with it the default folder) is set.
Function KeepCommandLineFolder
  ${If} $CommandLineFolder != ""
    StrCpy $INSTDIR $CommandLineFolder
  ${EndIf}
FunctionEnd

Section "npVistrel" SectionPlugin
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; A bridge that runs holds the files about to be replaced.
  Call StopBridge
  File "/oname=npVistrel.dll" "${PLUGIN_DLL}"
  File "/oname=Scribe.dll" "${SCRIBE_DLL}"
  File "/oname=QelCameraInterface.dll" "${SDK_DLL}"
  ; The bridge for current browsers, which loads the plug-in beside it.
  File "/oname=npvistrel-bridge.exe" "${BRIDGE_EXE}"
  ; The field engineer's console: npvistrel-console --doctor checks the install.
  File "/oname=npvistrel-console.exe" "${CONSOLE_EXE}"
  ; The extension's native messaging host; its manifests name it relative
  ; to their own folder.
  File "/oname=npvistrel-relay.exe" "${RELAY_EXE}"
  File "/oname=${CHROMIUM_HOST_MANIFEST}" "${CHROMIUM_HOST_MANIFEST_FILE}"
  File "/oname=${FIREFOX_HOST_MANIFEST}" "${FIREFOX_HOST_MANIFEST_FILE}"
  ; What was shipped, for the check-up to compare the files with.
  File "/oname=npVistrel.sha256" "${SHIPPED_HASHES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; SHCTX is HKLM for all users, HKCU for the current user (MultiUser's
  ; SetShellVarContext). A browser reads these to find the plug-in.
  ClearErrors
  WriteRegStr SHCTX "${PLUGIN_KEY}" "Path" "$INSTDIR\npVistrel.dll"
  WriteRegStr SHCTX "${PLUGIN_KEY}" "Description" "${PLUGIN_DESCRIPTION}"
  WriteRegStr SHCTX "${PLUGIN_KEY}" "ProductName" "${PRODUCT_NAME}"
  WriteRegStr SHCTX "${PLUGIN_KEY}" "Vendor" "${VENDOR}"
  WriteRegStr SHCTX "${PLUGIN_KEY}" "Version" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${PLUGIN_KEY}\MimeTypes\${MIME_TYPE}" "Description" "npVistrel document camera"
  WriteRegStr SHCTX "${PLUGIN_KEY}\MimeTypes\${MIME_TYPE}" "Suffixes" "${FILE_SUFFIXES}"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME} ${PRODUCT_VERSION} (${SDK_DESCRIPTION})"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} ${Errors}
    ; A plug-in that no browser finds is no install: fail (exit code 2).
    Abort "The plug-in could not be registered."
  ${EndIf}

  ; The site lock, only what was given; the uninstaller takes away what the
  ; installer wrote, and nothing the user or an administrator set.
  ClearErrors
  ${If} $Sites != ""
    Push $Sites
    Push "AllowedOrigins"
    Call WriteSiteLockList
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "WroteAllowedOrigins" 1
  ${EndIf}
  ${If} $Folders != ""
    Push $Folders
    Push "AllowedFolders"
    Call WriteSiteLockList
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "WroteAllowedFolders" 1
  ${EndIf}
  ${If} $AskUnlisted == 1
    WriteRegDWORD SHCTX "${SITE_LOCK_KEY}" "AskUnlistedOrigins" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "WroteAskUnlistedOrigins" 1
  ${EndIf}
  ${If} ${Errors}
    Abort "The allowed sites could not be written."
  ${EndIf}

  ; The extension's way: each browser finds the relay through the manifest
  ; its key names, in the install's hive. In the 32-bit view (SetRegView 32):
  ; Chrome, Edge and Chromium read it before the 64-bit one, Firefox both.
  ClearErrors
  WriteRegStr SHCTX "${CHROME_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_HOST_MANIFEST}"
  WriteRegStr SHCTX "${EDGE_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_HOST_MANIFEST}"
  WriteRegStr SHCTX "${CHROMIUM_HOST_KEY}" "" "$INSTDIR\${CHROMIUM_HOST_MANIFEST}"
  WriteRegStr SHCTX "${FIREFOX_HOST_KEY}" "" "$INSTDIR\${FIREFOX_HOST_MANIFEST}"
  ${If} ${Errors}
    Abort "The relay of the browser extension could not be registered."
  ${EndIf}

  ; The bridge runs in the user's session (the camera SDK and the plug-in
  ; need the desktop): it starts at logon, from the Run key of the install's
  ; hive (each user's own for a current-user install, every user's for an
  ; all-users one). An interactive install starts it at once; a silent one,
  ; often run by a deployment tool in another session, leaves that to the
  ; next logon.
  WriteRegStr SHCTX "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\npvistrel-bridge.exe"'
  ${IfNot} ${Silent}
    Exec '"$INSTDIR\npvistrel-bridge.exe"'
  ${EndIf}
SectionEnd

; A running bridge holds its program and the plug-in: it quits when its tray
; window is closed.
!macro STOP_BRIDGE un
Function ${un}StopBridge
  StrCpy $1 0
  loop:
    FindWindow $0 "npVistrelBridgeTray"
    StrCmp $0 0 done
    SendMessage $0 ${WM_CLOSE} 0 0
    Sleep 300
    IntOp $1 $1 + 1
    IntCmp $1 20 done loop done
  done:
FunctionEnd
!macroend
!insertmacro STOP_BRIDGE ""
!insertmacro STOP_BRIDGE "un."


Function un.onInit
  SetRegView 32
  !insertmacro MULTIUSER_UNINIT
  ; An uninstaller belongs to the install in its own folder: the hive whose
  ; uninstall entry names that folder is the one to clean, whatever the
  ; account's default mode.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${Else}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
      Call un.MultiUser.InstallMode.AllUsers
    ${EndIf}
  ${EndIf}
FunctionEnd

; A host key goes only while it names this folder's manifest; then the keys
; above it that it alone kept (nothing else left in them).
!macro RemoveHostKey KEY MANIFEST
  ReadRegStr $0 SHCTX "${KEY}" ""
  ${If} $0 == "$INSTDIR\${MANIFEST}"
    DeleteRegKey SHCTX "${KEY}"
  ${EndIf}
!macroend
!macro RemoveIfEmpty KEY
  DeleteRegKey /ifnosubkeys /ifnovalues SHCTX "${KEY}"
!macroend

!macro RemoveWrittenValue NAME
  ReadRegDWORD $1 SHCTX "${UNINSTALL_KEY}" "Wrote${NAME}"
  ${If} $1 == 1
    DeleteRegValue SHCTX "${SITE_LOCK_KEY}" "${NAME}"
  ${EndIf}
!macroend

; The operation logs (%USERPROFILE%\npVistrelLog) are the user's and stay.
Section "Uninstall"
  Call un.StopBridge
  Delete "$INSTDIR\npvistrel-bridge.exe"
  Delete "$INSTDIR\npvistrel-console.exe"
  Delete "$INSTDIR\npvistrel-relay.exe"
  Delete "$INSTDIR\${CHROMIUM_HOST_MANIFEST}"
  Delete "$INSTDIR\${FIREFOX_HOST_MANIFEST}"
  Delete "$INSTDIR\npVistrel.sha256"
  Delete "$INSTDIR\npVistrel.dll"
  Delete "$INSTDIR\Scribe.dll"
  Delete "$INSTDIR\QelCameraInterface.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; The keys go only when they are this folder's: a later install elsewhere
  ; in the same mode has taken them over.
  ReadRegStr $0 SHCTX "${PLUGIN_KEY}" "Path"
  ${If} $0 == "$INSTDIR\npVistrel.dll"
    DeleteRegKey SHCTX "${PLUGIN_KEY}"
    DeleteRegKey /ifempty SHCTX "Software\MozillaPlugins"
  ${EndIf}
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    !insertmacro RemoveWrittenValue "AllowedOrigins"
    !insertmacro RemoveWrittenValue "AllowedFolders"
    !insertmacro RemoveWrittenValue "AskUnlistedOrigins"
    DeleteRegKey /ifempty SHCTX "${SITE_LOCK_KEY}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
  ReadRegStr $0 SHCTX "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\npvistrel-bridge.exe"'
    DeleteRegValue SHCTX "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}

  !insertmacro RemoveHostKey "${CHROME_HOST_KEY}" "${CHROMIUM_HOST_MANIFEST}"
  !insertmacro RemoveHostKey "${EDGE_HOST_KEY}" "${CHROMIUM_HOST_MANIFEST}"
  !insertmacro RemoveHostKey "${CHROMIUM_HOST_KEY}" "${CHROMIUM_HOST_MANIFEST}"
  !insertmacro RemoveHostKey "${FIREFOX_HOST_KEY}" "${FIREFOX_HOST_MANIFEST}"
  !insertmacro RemoveIfEmpty "Software\Google\Chrome\NativeMessagingHosts"
  !insertmacro RemoveIfEmpty "Software\Google\Chrome"
  !insertmacro RemoveIfEmpty "Software\Google"
  !insertmacro RemoveIfEmpty "Software\Microsoft\Edge\NativeMessagingHosts"
  !insertmacro RemoveIfEmpty "Software\Microsoft\Edge"
  !insertmacro RemoveIfEmpty "Software\Chromium\NativeMessagingHosts"
  !insertmacro RemoveIfEmpty "Software\Chromium"
  !insertmacro RemoveIfEmpty "Software\Mozilla\NativeMessagingHosts"
  !insertmacro RemoveIfEmpty "Software\Mozilla"
SectionEnd
