# tbp_version_resource(TARGET FILE_NAME DESCRIPTION FILETYPE): gives a Win32 target a version
# resource with the project's version, its file name, a description and the copyright line of
# LICENSE.
set(TBP_RC_COPYRIGHT "${TBP_COPYRIGHT_LINE}")

function(tbp_version_resource target file_name description filetype)
  get_filename_component(TBP_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(TBP_RC_FILE_NAME ${file_name})
  set(TBP_RC_DESCRIPTION ${description})
  set(TBP_RC_FILETYPE ${filetype})
  set(rc ${PROJECT_BINARY_DIR}/generated/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# tbp_app_manifest(TARGET FILE_NAME): gives a program the application manifest of
# cmake/app.manifest.in: no elevation asked for, and the Windows versions it supports.
function(tbp_app_manifest target file_name)
  get_filename_component(TBP_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(TBP_MANIFEST_FILE ${PROJECT_BINARY_DIR}/generated/${target}.manifest)
  set(rc ${PROJECT_BINARY_DIR}/generated/${target}_manifest.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${TBP_MANIFEST_FILE} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/app_manifest.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${TBP_MANIFEST_FILE})
endfunction()
