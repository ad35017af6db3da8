# Tag reading speed: titles of about 2,000 tagged MP3 files (some with large pictures, some with
# padding) read by TID3v2, by TagLib when it is installed, and a floor of open + 20-byte read +
# close. The corpus is written on first run by scripts/make_bench_corpus.py.
add_executable(id3_bench ${CMAKE_CURRENT_LIST_DIR}/id3_bench.cpp)
target_link_libraries(id3_bench PRIVATE tbp_core benchmark::benchmark)
target_compile_definitions(id3_bench PRIVATE
  TBP_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  ID3_BENCH_CORPUS="${CMAKE_CURRENT_BINARY_DIR}/id3_corpus")
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TAGLIB QUIET IMPORTED_TARGET taglib)
endif()
if(TAGLIB_FOUND)
  target_link_libraries(id3_bench PRIVATE PkgConfig::TAGLIB)
  target_compile_definitions(id3_bench PRIVATE TBP_HAVE_TAGLIB=1)
else()
  message(STATUS "id3_bench: TagLib not found (pkg-config taglib); its comparison is skipped")
endif()
