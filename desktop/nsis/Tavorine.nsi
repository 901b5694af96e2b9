; Tavorine's Windows setup program: installs the files of the portable folder, adds the
; Start menu shortcut (and a desktop shortcut when asked) and registers the uninstaller.
;
; An administrator installs for all users into Program Files (HKLM), anyone else for
; themselves into %LOCALAPPDATA%\Programs (HKCU), with no elevation prompt.
; Pages: welcome, install mode (administrators), components, folder, progress, finish.
; Switches: /S silent, /D=<folder> (last, unquoted), /AllUsers, /CurrentUser, /Desktop.
;
; The book is never part of an installation: nothing here writes a PhoneBook.dat, and the
; uninstaller removes only what the installer put down, by name, so a book in the
; program's folder or in %APPDATA%\Tavorine stays, and so does a folder that holds one.
;
; Built by scripts/build-installer.sh, which defines
;   OUTFILE            the setup program to write
;   FILES_NSH          the generated list of the portable folder's files (macros
;                      InstallProgramFiles and RemoveProgramFiles)
;   ESTIMATED_SIZE_KB  the installed size
;   ICON               (optional) the program's icon

Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Tavorine"
!define VERSION "2.00"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Every page's footer names the product, not the NSIS build that made the setup program.
BrandingText "${PRODUCT} ${VERSION} Setup"
; No InstallDir: the folder follows the install mode unless /D= names one.

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; An upgrade goes into the folder of the installation it replaces, and by default in its
; mode: an administrator who installed for themselves alone upgrades that installation.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_PAGE_CUSTOMFUNCTION_LEAVE KeepChosenFolder
; The uninstaller finds its mode from where it is installed (un.onInit below).
!define MULTIUSER_NOUNINSTALL
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include "${FILES_NSH}"

!ifdef ICON
    !define MUI_ICON "${ICON}"
    !define MUI_UNICON "${ICON}"
!endif
!define MUI_COMPONENTSPAGE_NODESC
; The finish page offers "Run Tavorine", ticked; a silent install shows no pages and so
; starts nothing.
!define MUI_FINISHPAGE_RUN "$INSTDIR\Tavorine.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "2.0.0.0"
VIFileVersion "2.0.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "none"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "${PRODUCT}-${VERSION}-setup.exe"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 Tavorine developers"

; The folder given by /D=, which the install mode's defaults must not replace.
Var ChosenFolder

; A running program's files cannot be replaced or removed: half an upgrade or half an
; uninstall is avoided by asking first that the program and its help viewer be closed.
!macro DEFINE_ENSURE_PROGRAM_CLOSED PREFIX
Function ${PREFIX}EnsureProgramClosed
    ${ForEach} $1 0 1 + 1
        ${If} $1 = 0
            StrCpy $2 "$INSTDIR\Tavorine.exe"
        ${Else}
            StrCpy $2 "$INSTDIR\winhelp.exe"
        ${EndIf}
        ${DoWhile} ${FileExists} $2
            ClearErrors
            FileOpen $0 $2 a
            ${IfNot} ${Errors}
                FileClose $0
                ${Break}
            ${EndIf}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "${PRODUCT} is running from $INSTDIR. Close it, then choose Retry." /SD IDCANCEL IDRETRY +2
            Abort "${PRODUCT} is running from $INSTDIR."
        ${Loop}
    ${Next}
FunctionEnd
!macroend
!insertmacro DEFINE_ENSURE_PROGRAM_CLOSED ""
!insertmacro DEFINE_ENSURE_PROGRAM_CLOSED "un."

Section "Tavorine" SecProgram
    SectionIn RO
    Call EnsureProgramClosed
    !insertmacro InstallProgramFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Tavorine.exe" "" "$INSTDIR\Tavorine.exe" 0

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "none"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tavorine.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMajor" 2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "VersionMinor" 0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Desktop shortcut" SecDesktop
    CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\Tavorine.exe" "" "$INSTDIR\Tavorine.exe" 0
    ; Recorded so that the uninstaller removes the shortcut it made and never one of the user's.
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "DesktopShortcut" 1
SectionEnd

Function .onInit
    ; /D= sets $INSTDIR before this runs; the install mode would replace it.
    StrCpy $ChosenFolder $INSTDIR
    !insertmacro MULTIUSER_INIT
    Call KeepChosenFolder

    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/Desktop" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecDesktop}
    ${EndIf}
FunctionEnd

Function KeepChosenFolder
    ${If} $ChosenFolder != ""
        StrCpy $INSTDIR $ChosenFolder
    ${EndIf}
FunctionEnd

; The uninstaller runs in the mode of the installation it belongs to: the machine's when
; that is the only one, or when both are there and the machine's is in this folder (paths
; compared in their short form, which a folder has however its path is spelt).
Function un.onInit
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    GetFullPathName /SHORT $2 $0
    GetFullPathName /SHORT $3 $INSTDIR
    SetShellVarContext current
    ${If} $0 != ""
    ${AndIf} $1 == ""
    ${OrIf} $2 == $3
        SetShellVarContext all
        UserInfo::GetAccountType
        Pop $4
        ${If} $4 != "Admin"
        ${AndIf} $4 != "Power"
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} was installed for all users of this computer; only an administrator can remove it." /SD IDOK
            SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Call un.EnsureProgramClosed
    ReadRegDWORD $0 SHCTX "${UNINSTALL_KEY}" "DesktopShortcut"
    ${If} $0 = 1
        Delete "$DESKTOP\${PRODUCT}.lnk"
    ${EndIf}
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    !insertmacro RemoveProgramFiles
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only when empty: a folder that still holds a book, or anything else of the user's, stays.
    RMDir "$INSTDIR"

    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
