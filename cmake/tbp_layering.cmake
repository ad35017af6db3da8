# tbp_layering_table(FILE)
#
# Writes the table tests/structure/layering.sh checks the includes against, from the targets
# themselves: what the folders' targets link is the one statement of which folder uses which
# (the DEPS of tbp_component, and target_link_libraries for the tests, benchmarks and fuzz
# targets). Called once every target of the tree exists. Two kinds of line:
#   folder <folder> <the folders its files may include from>
#       one per folder that declares targets in this tree: itself, and the folders of the project
#       libraries its targets link, with what those pass on (their PUBLIC and INTERFACE links);
#   compiles <source>
#       every source the tree compiles, so that a source only another tree builds (a benchmark
#       of the native tree in a Windows tree) is judged where its targets are.
# Folders are paths from the project root; targets in the root (the option libraries) and
# outside it (GoogleTest's, the imported ones) are nobody's folder.
function(tbp_layering_table file)
  tbp_layering_directories(${PROJECT_SOURCE_DIR} directories)
  set(folder_lines "")
  set(sources "")
  foreach(directory IN LISTS directories)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      tbp_layering_sources(${target} compiled)
      list(APPEND sources ${compiled})
    endforeach()
    tbp_layering_folder(${directory} folder)
    if(folder STREQUAL "" OR NOT targets)
      continue()
    endif()
    set(allowed "")
    foreach(target IN LISTS targets)
      tbp_layering_linked_folders(${target} linked)
      list(APPEND allowed ${linked})
    endforeach()
    list(REMOVE_ITEM allowed ${folder})
    list(REMOVE_DUPLICATES allowed)
    list(SORT allowed)
    list(JOIN allowed " " allowed)
    string(STRIP "folder ${folder} ${folder} ${allowed}" line)
    list(APPEND folder_lines "${line}")
  endforeach()
  list(SORT folder_lines)
  list(REMOVE_DUPLICATES sources)
  list(SORT sources)
  list(TRANSFORM sources PREPEND "compiles ")
  list(JOIN folder_lines "\n" folder_text)
  list(JOIN sources "\n" source_text)
  file(CONFIGURE OUTPUT ${file} CONTENT "${folder_text}\n${source_text}\n" @ONLY)
endfunction()

# DIRECTORY and every directory added below it that lies in the project, into OUT.
function(tbp_layering_directories directory out)
  set(all ${directory})
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdirectory} NORMALIZE inside)
    if(inside)
      tbp_layering_directories(${subdirectory} below)
      list(APPEND all ${below})
    endif()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# The folder a source directory is, from the project root; "" for the root and anything outside.
function(tbp_layering_folder directory out)
  set(folder "")
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${directory} NORMALIZE inside)
  if(inside)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${directory})
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The folders of the project libraries TARGET links, and of what each passes on, into OUT.
function(tbp_layering_linked_folders target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  if(interface)
    list(APPEND queue ${interface})
  endif()
  set(seen "")
  set(folders "")
  while(NOT queue STREQUAL "")
    list(POP_FRONT queue item)
    # A private dependency of a static library is linked, not passed on; "::@" marks where a
    # link was added from another directory.
    if(item MATCHES "^\\$<LINK_ONLY:" OR item MATCHES "^::@")
      continue()
    endif()
    if(item MATCHES "\\$<")
      message(FATAL_ERROR "tbp_layering_table: ${target} links '${item}', which the layering "
                          "table cannot read: link a target by its name")
    endif()
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()  # a system library, or a target already counted
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(directory ${item} SOURCE_DIR)
    tbp_layering_folder(${directory} folder)
    if(imported OR folder STREQUAL "")
      continue()  # not a folder of the project: what it passes on is no folder either
    endif()
    list(APPEND folders ${folder})
    get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND queue ${passed})
    endif()
  endwhile()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The project's own sources TARGET compiles, from the project root, into OUT (generated files in
# the build tree aside).
function(tbp_layering_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(directory ${target} SOURCE_DIR)
  set(own "")
  if(NOT sources)
    set(sources "")  # an interface library or a custom target
  endif()
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE generated)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE inside)
    if(inside AND NOT generated)
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
      list(APPEND own ${path})
    endif()
  endforeach()
  set(${out} ${own} PARENT_SCOPE)
endfunction()
