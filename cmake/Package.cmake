# make package: the Debian package, built by CPack from what the install puts under the
# prefix (configured as /usr by the Makefile). Its control data: the dependencies that
# dpkg-shlibdeps finds, and the machine-wide settings store as a conffile, so that dpkg
# keeps an administrator's change to it.

# The Debian changelog and the manual page name the version being packaged.
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog" zubrik_changelog_top LIMIT_COUNT 1)
if(NOT zubrik_changelog_top MATCHES "^zubrik01 \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with \"${zubrik_changelog_top}\": "
                      "add an entry for version ${PROJECT_VERSION}")
endif()
file(STRINGS "${PROJECT_SOURCE_DIR}/doc/zubrik01.1" zubrik_manual_title REGEX "^\\.TH ")
if(NOT zubrik_manual_title MATCHES "\"zubrik01 ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/zubrik01.1's title line does not name version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zubrik01)
# The project's version, as the program's (core/program_version.h).
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zubrik01 maintainers")
set(CPACK_PACKAGE_CONTACT "Zubrik01 maintainers <maintainers@users.noreply.c-seed-a89dd9f7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert land-use mesh files into MapInfo Interchange layers")
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zubrik01 reads Japanese land-use subdivided-mesh data files (fixed-column
text, one record per third-level standard regional mesh, JIS X 0410) and
writes two MapInfo Interchange (MIF/MID) layers: one square per mesh with
its land-use area items, and one square per subdivision cell with its
land-use class code.
Its command line, zubrik01 FILE.txt..., converts many files at once in
parallel, finds each file's item count from the file itself and ends with
an exit status for scripts. Started without arguments, it is an 80 x 24
text console that asks for the file and the item count, in a terminal or
from a pipe. Built with GDAL, the command line also writes both layers as
a GeoPackage or any other vector format GDAL can create, through a module
loaded only for that.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Stripped as dh_strip does: without the .comment and .note sections either.
set(zubrik_stripped_files "\"${CMAKE_INSTALL_BINDIR}/zubrik01\" \"${zubrik_library_folder}/libzubrik01msg.so\"")
if(TARGET zubrik01-gdal)
  string(APPEND zubrik_stripped_files " \"${zubrik_library_folder}/zubrik01-gdal.so\"")
endif()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file ${zubrik_stripped_files})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
    endforeach()
  endif()
")
# Installed with DESTDIR into the package's tree, the prefix as configured: the folder
# value written into the store is then the one the package's files will have.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(zubrik_config_folder MATCHES "^/etc/")
  set(zubrik_conffiles "${CMAKE_CURRENT_BINARY_DIR}/debian-control/conffiles")
  file(WRITE "${zubrik_conffiles}" "${zubrik_config_folder}/zubrik01/settings.ini\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${zubrik_conffiles}")
endif()
include(CPack)
