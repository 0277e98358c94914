# Run while installing (cmake_install.cmake), before any file is put in place, with
# zubrik_folders (the folders the install puts files into, full paths) and zubrik_record
# (install_folders.txt beside the install manifest): lists in the record every one of
# those folders that does not exist yet under DESTDIR, and every parent made with it, so
# that make uninstall (Uninstall.cmake) removes only folders an install made. Paths are
# kept with DESTDIR, as the folders were made (DESTDIR itself is never listed), so that
# a staged install's record never names a folder of the system's own.
# Folders of an earlier record that still exist stay listed: installing again over an
# installation keeps what the first install made.
set(made "")
if(EXISTS "${zubrik_record}")
  file(STRINGS "${zubrik_record}" earlier)
  foreach(folder IN LISTS earlier)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
foreach(folder IN LISTS zubrik_folders)
  cmake_path(SET folder NORMALIZE "${folder}")
  string(REGEX REPLACE "(.)/+$" "\\1" folder "${folder}")
  while(NOT folder STREQUAL "/" AND NOT EXISTS "$ENV{DESTDIR}${folder}"
        AND NOT IS_SYMLINK "$ENV{DESTDIR}${folder}")
    list(APPEND made "$ENV{DESTDIR}${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" listed)
if(made)
  string(APPEND listed "\n")
endif()
file(WRITE "${zubrik_record}" "${listed}")
