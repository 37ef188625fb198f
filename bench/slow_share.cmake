# The slow share: a FUSE file system that passes every call through to a real
# folder after a delay. bench/compare.sh measures on it and a reliability test
# pulls it away mid-run, so both the benchmarks and the tests build it.
include_guard(GLOBAL)

find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
endif()
if(NOT FUSE3_FOUND)
  message(FATAL_ERROR "The slow share (bench/slow_share.cpp) needs libfuse3 and pkg-config: "
    "install libfuse3-dev and fuse3 (bash scripts/setup.sh test), or configure with "
    "-DBRIMWELL_BUILD_TESTS=OFF -DBRIMWELL_BUILD_BENCH=OFF.")
endif()

add_executable(slow_share ${CMAKE_SOURCE_DIR}/bench/slow_share.cpp)
target_link_libraries(slow_share PRIVATE PkgConfig::FUSE3 brimwell_options)
# Beside the benchmark driver, out of bin/, which holds the program as installed.
set_target_properties(slow_share PROPERTIES AUTOMOC OFF
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
