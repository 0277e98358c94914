# make windows-installer: the Windows installer, Zubrik01-<version>-setup.exe, made by
# NSIS's makensis (Debian's nsis package cross-builds it) from
# packaging/windows/zubrik01.nsi with the window program, the console program and the
# message DLL of this build, the README and the MIT licence (LICENSE) as text with CR LF
# line ends; the licence is also the installer's licence page.
find_program(ZUBRIK_MAKENSIS makensis)
if(NOT ZUBRIK_MAKENSIS)
  message(STATUS "makensis not found (Debian package nsis): no Windows installer target")
  return()
endif()
set(zubrik_installer "${CMAKE_BINARY_DIR}/Zubrik01-${PROJECT_VERSION}-setup.exe")
set(zubrik_readme_text "${CMAKE_BINARY_DIR}/installer/README.txt")
set(zubrik_license_text "${CMAKE_BINARY_DIR}/installer/LICENSE.txt")
foreach(pair "README.md|${zubrik_readme_text}" "LICENSE|${zubrik_license_text}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 text)
  add_custom_command(
    OUTPUT "${text}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${PROJECT_SOURCE_DIR}/${source}" "-DOUTPUT=${text}"
            -P "${PROJECT_SOURCE_DIR}/cmake/TextForWindows.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/${source}" "${PROJECT_SOURCE_DIR}/cmake/TextForWindows.cmake"
    VERBATIM)
endforeach()
add_custom_command(
  OUTPUT "${zubrik_installer}"
  COMMAND "${ZUBRIK_MAKENSIS}" -V2 -INPUTCHARSET UTF8
          "-DVERSION=${PROJECT_VERSION}"
          "-DPROGRAM=$<TARGET_FILE:zubrik01>"
          "-DCONSOLE_PROGRAM=$<TARGET_FILE:zubrik01_console>"
          "-DREADME=${zubrik_readme_text}"
          "-DLICENSE=${zubrik_license_text}"
          "-DLIBRARY=$<TARGET_FILE:zubrik01msg>"
          "-DOUTFILE=${zubrik_installer}"
          "${PROJECT_SOURCE_DIR}/packaging/windows/zubrik01.nsi"
  DEPENDS zubrik01 zubrik01_console zubrik01msg "${zubrik_readme_text}" "${zubrik_license_text}"
          "${PROJECT_SOURCE_DIR}/packaging/windows/zubrik01.nsi"
  COMMENT "Making the Windows installer ${zubrik_installer}"
  VERBATIM)
add_custom_target(windows_installer DEPENDS "${zubrik_installer}")
