# tbp_version_resource(TARGET FILE_NAME DESCRIPTION FILETYPE): gives a Win32 target a version
# resource with the project's version, its file name and a description.
function(tbp_version_resource target file_name description filetype)
  get_filename_component(TBP_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(TBP_RC_FILE_NAME ${file_name})
  set(TBP_RC_DESCRIPTION ${description})
  set(TBP_RC_FILETYPE ${filetype})
  set(rc ${PROJECT_BINARY_DIR}/generated/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
