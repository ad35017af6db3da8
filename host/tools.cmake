# Win32 tools: the host kit shared by tbphost and the end-to-end tests, and tbphost itself.
add_library(hostkit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/seh_guard_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plugin_library_win32.cpp)
target_link_libraries(hostkit PUBLIC tbp_core)

add_executable(tbphost ${CMAKE_CURRENT_LIST_DIR}/tbphost_win32.cpp)
target_link_libraries(tbphost PRIVATE hostkit)
target_link_options(tbphost PRIVATE ${static_runtime})
target_link_libraries(tbphost PRIVATE shell32)
