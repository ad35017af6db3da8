# CPack's External generator runs this with the installed files in CPACK_TEMPORARY_DIRECTORY:
# it writes SHA256SUMS for every file, then a reproducible ZIP (scripts/make_zip.py) named
# CPACK_PACKAGE_FILE_NAME.zip into CPACK_PACKAGE_DIRECTORY.
set(stage ${CPACK_TEMPORARY_DIRECTORY})
file(GLOB_RECURSE files RELATIVE ${stage} ${stage}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 ${stage}/${file} hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${stage}/SHA256SUMS "${sums}")

find_program(python3 python3 REQUIRED)
set(zip ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip)
execute_process(COMMAND ${python3} ${CPACK_TBP_SOURCE_DIR}/scripts/make_zip.py ${stage} ${zip}
                        ${CPACK_PACKAGE_FILE_NAME}
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "package: ${zip}")
