# Run while installing (cmake_install.cmake), with zubrik_store (the machine-wide store's
# path) and zubrik_folder (the message library's installed folder): records the folder
# in the store under DESTDIR, keeping whatever else the store holds, and lists the store
# in the install manifest (as the other files are: without DESTDIR) so that an uninstall
# finds it.
set(store "$ENV{DESTDIR}${zubrik_store}")
set(kept "")
if(EXISTS "${store}")
  file(READ "${store}" kept)
  string(REGEX REPLACE "\\[MessageLibrary\\]\n[^[]*" "" kept "${kept}")
endif()
get_filename_component(store_folder "${store}" DIRECTORY)
file(MAKE_DIRECTORY "${store_folder}")
file(WRITE "${store}" "${kept}[MessageLibrary]\nFolder = \"${zubrik_folder}\"\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zubrik_store}")
message(STATUS "Installing: ${store} (the message library's folder, ${zubrik_folder})")
