; The Windows installer of Zubrik01, made by makensis (cmake/WindowsInstaller.cmake
; passes VERSION, PROGRAM, LIBRARY and OUTFILE). For every user of the machine it puts
; Zubrik01.exe and zubrik01msg.dll into Program Files\Zubrik01, names that folder as the
; message library's under HKEY_LOCAL_MACHINE, adds a Start-menu entry and registers its
; uninstaller. The uninstaller removes all of that; the error record each user's runs
; keep under HKEY_CURRENT_USER is theirs and stays.
; /S installs (and uninstalls) silently.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define NAME "Zubrik01"
!define PRODUCT_KEY "Software\Zubrik01"
!define LIBRARY_KEY "Software\Zubrik01\MessageLibrary"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zubrik01"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${LIBRARY_KEY}" "Folder"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Zubrik01"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "/oname=Zubrik01.exe" "${PROGRAM}"
  File "/oname=zubrik01msg.dll" "${LIBRARY}"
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

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  Delete "$INSTDIR\Zubrik01.exe"
  Delete "$INSTDIR\zubrik01msg.dll"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${LIBRARY_KEY}"
  DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
