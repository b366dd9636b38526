# What `cmake --install` gives: the library, its headers, a CMake package and a pkg-config file.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/yrnapi)

if(YRN_CA_FILES STREQUAL "${YRN_TEST_CA_FILE}" AND YRN_BUILD_TESTS)
  install(CODE [[message(WARNING "This is a test build: the library trusts a throwaway CA.")]])
endif()

install(TARGETS yrnapi EXPORT yrnapi INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/yrn TYPE INCLUDE)

install(EXPORT yrnapi NAMESPACE yrn:: FILE yrnapi-targets.cmake DESTINATION ${package_dir})
write_basic_package_version_file(yrnapi-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/yrnapi-config.cmake ${PROJECT_BINARY_DIR}/yrnapi-config-version.cmake
        DESTINATION ${package_dir})

# The file finds its prefix from its own place, so that `--prefix` at install time works.
file(RELATIVE_PATH PREFIX_FROM_PC_DIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" PREFIX_FROM_PC_DIR ${PREFIX_FROM_PC_DIR})
configure_file(cmake/yrnapi.pc.in yrnapi.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/yrnapi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
