# find_package(yrnapi) gives the target yrn::yrnapi.

include(CMakeFindDependencyMacro)
find_dependency(CURL)
include(${CMAKE_CURRENT_LIST_DIR}/yrnapi-targets.cmake)
