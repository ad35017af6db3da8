# Playlist reading speed: the title and the file of entry 100,000 of a 100,000-entry extended
# M3U file (written by the benchmark into a temporary file), against a floor of reading the same
# file in 64 KB chunks and counting its lines with memchr.
add_executable(playlist_bench ${CMAKE_CURRENT_LIST_DIR}/playlist_bench.cpp)
target_link_libraries(playlist_bench PRIVATE tbp_core benchmark::benchmark)
