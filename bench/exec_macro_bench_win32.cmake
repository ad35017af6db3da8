# Benchmarks that run under Wine against the real Plugin.TBP.
add_executable(exec_macro_bench ${CMAKE_CURRENT_LIST_DIR}/exec_macro_bench_win32.cpp
                                ${PROJECT_SOURCE_DIR}/tests/e2e/e2e.cpp)
target_link_libraries(exec_macro_bench PRIVATE hostkit gtest advapi32 user32)
target_link_options(exec_macro_bench PRIVATE ${static_runtime})
add_dependencies(exec_macro_bench Plugin fakeamp)
