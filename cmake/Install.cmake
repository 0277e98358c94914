# Installing on POSIX (make install, cmake --install, and the Debian package's contents):
#
#   <bindir>/zubrik01                          the program
#   <libdir>/zubrik01/libzubrik01msg.so        the message library
#   <libdir>/zubrik01/zubrik01-gdal.so         the GDAL module (--format), when built
#   <sysconfdir>/xdg/zubrik01/settings.ini     the machine-wide store, naming that folder
#   <mandir>/man1/zubrik01.1.gz                the manual page
#   <docdir>/README.md, copyright, changelog.gz, doc/*.md (the pages the README links)
#
# The folders are GNUInstallDirs' for the prefix: /usr gives the multiarch libdir and
# /etc; any other prefix keeps everything under itself (/opt/NAME too, where
# GNUInstallDirs would say /etc/opt/NAME).
include(GNUInstallDirs)

set(zubrik_library_folder "${CMAKE_INSTALL_LIBDIR}/zubrik01")

# Where the program looks for the installation's store, after $XDG_CONFIG_DIRS: a full
# path when it lies outside the prefix (/etc/xdg for /usr, or a sysconfdir given as a
# full path), else relative to the program's own folder, so that a tree installed with
# cmake --install --prefix somewhere else still finds its store.
if(IS_ABSOLUTE "${CMAKE_INSTALL_SYSCONFDIR}")
  set(zubrik_config_folder "${CMAKE_INSTALL_SYSCONFDIR}/xdg")
  set(zubrik_config_lookup "${zubrik_config_folder}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(zubrik_config_folder "${CMAKE_INSTALL_FULL_SYSCONFDIR}/xdg")
  set(zubrik_config_lookup "${zubrik_config_folder}")
else()
  set(zubrik_config_folder "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/xdg")
  file(RELATIVE_PATH zubrik_config_lookup "${CMAKE_INSTALL_FULL_BINDIR}"
       "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/xdg")
endif()
target_compile_definitions(zubrik_host_posix PRIVATE
                           ZUBRIK_INSTALLED_CONFIG_FOLDER="${zubrik_config_lookup}")

# The folders the install puts files into: before the first file, those that do not exist
# yet are recorded beside the install manifest, so that make uninstall removes the folders
# this install made and no other.
set(zubrik_install_folders "${zubrik_config_folder}/zubrik01")
foreach(folder "${CMAKE_INSTALL_BINDIR}" "${zubrik_library_folder}" "${CMAKE_INSTALL_MANDIR}/man1"
               "${CMAKE_INSTALL_DOCDIR}/doc")
  if(IS_ABSOLUTE "${folder}")
    list(APPEND zubrik_install_folders "${folder}")
  else()
    list(APPEND zubrik_install_folders "\${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
endforeach()
set(zubrik_folder_record "${CMAKE_BINARY_DIR}/install_folders.txt")
install(CODE "
  set(zubrik_folders \"${zubrik_install_folders}\")
  set(zubrik_record \"${zubrik_folder_record}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/RecordInstallFolders.cmake\")
")

install(TARGETS zubrik01 RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS zubrik01msg LIBRARY DESTINATION "${zubrik_library_folder}")

# The GDAL module: the program finds it at this place from its own folder
# (host/posix/module_loader.h), so a tree installed under any prefix finds its own.
if(TARGET zubrik01-gdal)
  install(TARGETS zubrik01-gdal LIBRARY DESTINATION "${zubrik_library_folder}")
endif()
file(RELATIVE_PATH zubrik_module_lookup "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/zubrik01")
target_compile_definitions(zubrik_host_posix PRIVATE
                           ZUBRIK_INSTALLED_MODULE_FOLDER="${zubrik_module_lookup}")

# The store names the library's folder as installed (the prefix of this install, not the
# configured one); it goes into the install manifest like every other file.
if(IS_ABSOLUTE "${zubrik_library_folder}")
  set(zubrik_folder_value "${zubrik_library_folder}")
else()
  set(zubrik_folder_value "\${CMAKE_INSTALL_PREFIX}/${zubrik_library_folder}")
endif()
install(CODE "
  set(zubrik_store \"${zubrik_config_folder}/zubrik01/settings.ini\")
  set(zubrik_folder \"${zubrik_folder_value}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/RecordMessageLibrary.cmake\")
")

# The manual page and the changelog compressed as Debian wants them (gzip -9n: no name,
# no time stamp), made when installing so that any build tree can be installed.
find_program(ZUBRIK_GZIP gzip)
set(zubrik_doc_build "${CMAKE_CURRENT_BINARY_DIR}/installed-doc")
if(ZUBRIK_GZIP)
  install(CODE "
    file(MAKE_DIRECTORY \"${zubrik_doc_build}\")
    foreach(pair \"doc/zubrik01.1|zubrik01.1.gz\" \"packaging/debian/changelog|changelog.gz\")
      string(REPLACE \"|\" \";\" pair \"\${pair}\")
      list(GET pair 0 source)
      list(GET pair 1 target)
      execute_process(COMMAND \"${ZUBRIK_GZIP}\" -9nc \"${PROJECT_SOURCE_DIR}/\${source}\"
                      OUTPUT_FILE \"${zubrik_doc_build}/\${target}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"gzip could not compress \${source}\")
      endif()
    endforeach()
  ")
  install(FILES "${zubrik_doc_build}/zubrik01.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${zubrik_doc_build}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
else()
  install(FILES doc/zubrik01.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES packaging/debian/changelog DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()
install(FILES README.md packaging/debian/copyright DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The README's links point into doc/: its pages go beside it, so they work where installed.
file(GLOB zubrik_doc_pages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/doc/*.md")
install(FILES ${zubrik_doc_pages} DESTINATION "${CMAKE_INSTALL_DOCDIR}/doc")

# make uninstall: removes what the install manifest lists, then the folders the install
# made once they are empty (cmake/Uninstall.cmake).
add_custom_target(uninstall
  COMMAND "${CMAKE_COMMAND}" -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DFOLDERS=${zubrik_folder_record} -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Removing what the install manifest lists and the folders the install made" VERBATIM)
