# tbp_component(NAME SOURCES ... [WIN32_SOURCES ...] [POSIX_SOURCES ...] [DEPS ...] [LIBS ...])
#
# One folder's library, tbp_<NAME>: its platform-free SOURCES in every tree, its WIN32_SOURCES
# (the *_win32.cpp files) in the Windows trees and its POSIX_SOURCES in the native ones. DEPS
# names the folders it uses (their libraries, tbp_<dep>), which are the folders its files may
# include from (the layering check reads them, cmake/tbp_layering.cmake); LIBS the system
# libraries its Win32 files call. Every tree compiles only what some target links (the libraries
# are left out of "all"); the DLL compiles the product folders' sources a second time, from
# TBP_SOURCE_FILES below.
function(tbp_component name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;WIN32_SOURCES;POSIX_SOURCES;DEPS;LIBS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tbp_component(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_library(tbp_${name} STATIC EXCLUDE_FROM_ALL ${arg_SOURCES})
  if(WIN32)
    target_sources(tbp_${name} PRIVATE ${arg_WIN32_SOURCES})
    target_link_libraries(tbp_${name} PUBLIC ${arg_LIBS})
  else()
    target_sources(tbp_${name} PRIVATE ${arg_POSIX_SOURCES})
  endif()
  list(TRANSFORM arg_DEPS PREPEND tbp_)
  target_link_libraries(tbp_${name} PUBLIC ${arg_DEPS} tbp_options tbp_tree_flags)
  # What the DLL compiles again with options of its own (plugin/CMakeLists.txt): this tree's
  # sources, with their folder, and the system libraries they call.
  get_target_property(sources tbp_${name} SOURCES)
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_target_properties(tbp_${name} PROPERTIES TBP_SOURCE_FILES "${sources}"
                                               TBP_SYSTEM_LIBRARIES "${arg_LIBS}")
endfunction()
