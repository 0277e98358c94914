# make windows-installer: the Windows installer, Zubrik01-<version>-setup.exe, made by
# NSIS's makensis (Debian's nsis package cross-builds it) from
# packaging/windows/zubrik01.nsi with the program and the message DLL of this build.
find_program(ZUBRIK_MAKENSIS makensis)
if(NOT ZUBRIK_MAKENSIS)
  message(STATUS "makensis not found (Debian package nsis): no Windows installer target")
  return()
endif()
set(zubrik_installer "${CMAKE_BINARY_DIR}/Zubrik01-${PROJECT_VERSION}-setup.exe")
add_custom_command(
  OUTPUT "${zubrik_installer}"
  COMMAND "${ZUBRIK_MAKENSIS}" -V2 -INPUTCHARSET UTF8
          "-DVERSION=${PROJECT_VERSION}"
          "-DPROGRAM=$<TARGET_FILE:zubrik01>"
          "-DLIBRARY=$<TARGET_FILE:zubrik01msg>"
          "-DOUTFILE=${zubrik_installer}"
          "${PROJECT_SOURCE_DIR}/packaging/windows/zubrik01.nsi"
  DEPENDS zubrik01 zubrik01msg "${PROJECT_SOURCE_DIR}/packaging/windows/zubrik01.nsi"
  COMMENT "Making the Windows installer ${zubrik_installer}"
  VERBATIM)
add_custom_target(windows_installer DEPENDS "${zubrik_installer}")
