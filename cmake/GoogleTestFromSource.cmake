# A cross build finds no GoogleTest of its target: Debian's libgtest-dev ships the
# sources in /usr/src/googletest, built here with the cross compiler; they name their
# libraries as find_package(GTest) does (GTest::gtest and the others).
set(zubrik_googletest_source /usr/src/googletest)
if(EXISTS ${zubrik_googletest_source}/CMakeLists.txt AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${zubrik_googletest_source} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock gmock_main)
    # Its sources are not ours: none of our warnings.
    target_compile_options(${library} PRIVATE -w)
  endforeach()
  set(GTest_FOUND TRUE)
endif()
