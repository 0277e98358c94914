; The Windows installer of Zubrik01, made by makensis (cmake/WindowsInstaller.cmake
; passes VERSION, PROGRAM, CONSOLE_PROGRAM, LIBRARY, README, LICENSE and OUTFILE). For
; every user of the machine it puts Zubrik01.exe (the window program), zubrik01.com (the
; command line, found first when `zubrik01` is typed at a prompt), zubrik01msg.dll, the
; README and the licence into Program Files\Zubrik01, names that folder as the message
; library's under HKEY_LOCAL_MACHINE, adds a Start-menu entry, offers to add the folder
; to the PATH of all users (chosen unless /NOPATH is given) and registers its
; uninstaller. An installation over an earlier one in another folder uninstalls that one
; first, so no folder is left behind unregistered. The uninstaller removes the files and
; only those values that name its own folder (the folder value, the registration and its
; Start-menu entry, the PATH entry); the error record each user's runs keep under
; HKEY_CURRENT_USER is theirs and stays.
; Its first page shows the licence (the MIT licence, LICENSE.txt), which the user accepts.
; /S installs (and uninstalls) silently; /D=FOLDER (last) installs into FOLDER.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

!define NAME "Zubrik01"
!define PRODUCT_KEY "Software\Zubrik01"
!define LIBRARY_KEY "Software\Zubrik01\MessageLibrary"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zubrik01"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${LIBRARY_KEY}" "Folder"
ShowInstDetails show
ShowUninstDetails show

LicenseData "${LICENSE}"
Page license
Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; ==== the machine's PATH ====

; In: $R0 a PATH, $R1 a folder. Out: $R2 where the entry naming the folder begins ("C:\A"
; or "C:\A\", in any letter case, as Windows compares names), -1 when there is none;
; $R3 its length.
!macro FIND_PATH_ENTRY un
Function ${un}FindPathEntry
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $R2 -1
  StrCpy $4 0  ; where the entry being read begins
  StrCpy $5 0
  ${Do}
    StrCpy $6 $R0 1 $5
    ${If} $6 == ";"
    ${OrIf} $6 == ""
      IntOp $R3 $5 - $4
      StrCpy $7 $R0 $R3 $4
      ${If} $R3 > 0
        ${If} $7 == $R1
        ${OrIf} $7 == "$R1\"
          StrCpy $R2 $4
          ${Break}
        ${EndIf}
      ${EndIf}
      ${IfThen} $6 == "" ${|} ${Break} ${|}
      IntOp $4 $5 + 1
    ${EndIf}
    IntOp $5 $5 + 1
  ${Loop}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
FunctionEnd
!macroend
!insertmacro FIND_PATH_ENTRY ""
!insertmacro FIND_PATH_ENTRY "un."

; A PATH as long as the longest string here could be cut short when read: it is left as
; it is rather than written back without its end.
!macro READ_PATH_OR_SKIP skip
  ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $R4 $R0
  IntOp $R5 ${NSIS_MAX_STRLEN} - 2
  ${If} $R4 >= $R5
    DetailPrint "The PATH is too long to change here; it is left as it is"
    Goto ${skip}
  ${EndIf}
!macroend

; In: $R1 the folder. Adds it at the end of the PATH of all users unless it is there.
Function AddToPath
  !insertmacro READ_PATH_OR_SKIP added
  Call FindPathEntry
  ${If} $R2 == -1
    ${If} $R0 == ""
      StrCpy $R0 $R1
    ${Else}
      StrCpy $R4 $R0 1 -1
      ${If} $R4 == ";"
        StrCpy $R0 "$R0$R1"
      ${Else}
        StrCpy $R0 "$R0;$R1"
      ${EndIf}
    ${EndIf}
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $R0
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  added:
FunctionEnd

; In: $R1 the folder. Takes the entry naming it out of the PATH of all users.
!macro REMOVE_FROM_PATH un
Function ${un}RemoveFromPath
  !insertmacro READ_PATH_OR_SKIP removed
  Call ${un}FindPathEntry
  ${If} $R2 != -1
    StrCpy $R4 $R0 $R2             ; before the entry
    IntOp $R5 $R2 + $R3
    StrCpy $R6 $R0 1 $R5
    ${IfThen} $R6 == ";" ${|} IntOp $R5 $R5 + 1 ${|}
    StrCpy $R6 $R0 "" $R5          ; after it and its separator
    ${If} $R6 == ""
      StrCpy $R7 $R4 1 -1
      ${IfThen} $R7 == ";" ${|} StrCpy $R4 $R4 -1 ${|}
    ${EndIf}
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$R4$R6"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  ${EndIf}
  removed:
FunctionEnd
!macroend
!insertmacro REMOVE_FROM_PATH ""
!insertmacro REMOVE_FROM_PATH "un."

; ==== installing ====

Section "Zubrik01" main_section
  SectionIn RO
  SetShellVarContext all
  SetRegView 64

  ; An earlier installation in another folder is uninstalled first (in place, waited
  ; for), so that its folder does not stay behind with no uninstall entry.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    ${If} ${FileExists} "$0\Uninstall.exe"
      DetailPrint "Uninstalling the earlier installation in $0"
      ExecWait '"$0\Uninstall.exe" /S _?=$0'
      Delete "$0\Uninstall.exe"
      RMDir "$0"
    ${EndIf}
    StrCpy $R1 $0
    Call RemoveFromPath
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "/oname=Zubrik01.exe" "${PROGRAM}"
  File "/oname=zubrik01.com" "${CONSOLE_PROGRAM}"
  File "/oname=zubrik01msg.dll" "${LIBRARY}"
  File "/oname=README.txt" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The message library's folder, machine-wide: reports show their texts for every user.
  WriteRegStr HKLM "${LIBRARY_KEY}" "Folder" "$INSTDIR"

  ; The Start-menu entry starts the program in the shared documents folder, where every
  ; user may write the layers (Program Files is not writable for them).
  CreateDirectory "$SMPROGRAMS\${NAME}"
  SetOutPath "$DOCUMENTS"
  CreateShortCut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\Zubrik01.exe"
  SetOutPath "$INSTDIR"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Zubrik01 maintainers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Zubrik01.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Add the folder to the PATH of all users (zubrik01 at any prompt)" path_section
  SetRegView 64
  StrCpy $R1 $INSTDIR
  Call AddToPath
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOPATH" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${path_section}
  ${EndIf}
FunctionEnd

; ==== uninstalling ====

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$INSTDIR\Zubrik01.exe"
  Delete "$INSTDIR\zubrik01.com"
  Delete "$INSTDIR\zubrik01msg.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  ; Only what names this folder: another installation's values are its own.
  ReadRegStr $0 HKLM "${LIBRARY_KEY}" "Folder"
  ${If} $0 == $INSTDIR
    DeleteRegKey HKLM "${LIBRARY_KEY}"
    DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
    RMDir "$SMPROGRAMS\${NAME}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
  StrCpy $R1 $INSTDIR
  Call un.RemoveFromPath
SectionEnd
