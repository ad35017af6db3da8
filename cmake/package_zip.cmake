# Writes SHA256SUMS for every file of a staged package, then a reproducible ZIP of it
# (scripts/make_zip.py) with the files under the folder TOP:
#
#   cmake -D STAGE=folder -D ZIP=dist/OrvanePlugin-1.8.zip -D TOP=OrvanePlugin-1.8 \
#         -P cmake/package_zip.cmake
#
# The ZIP's time stamps come from SOURCE_DATE_EPOCH (the release sets it from its commit).
foreach(variable STAGE ZIP TOP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "package_zip: ${variable} is not set")
  endif()
endforeach()
file(GLOB_RECURSE files RELATIVE "${STAGE}" "${STAGE}/*")
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 "${STAGE}/${file}" hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE "${STAGE}/SHA256SUMS" "${sums}")

find_program(python3 python3 REQUIRED)
execute_process(COMMAND ${python3} ${CMAKE_CURRENT_LIST_DIR}/../scripts/make_zip.py "${STAGE}"
                        "${ZIP}" "${TOP}"
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "package: ${ZIP}")
