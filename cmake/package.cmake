# The release package (scripts/release.sh): `cmake --install` of the 32-bit and the 64-bit tree
# puts the files in one folder; cmake/package_zip.cmake writes SHA256SUMS and the ZIP.
#
#   x86/Plugin.TBP, x64/Plugin.TBP        the plug-in for the 32-bit and the 64-bit mail client
#   tools/x86/tbphost.exe, tools/x64/...  the host tool, one per bitness of plug-in
#   tools/fakeamp.exe                     the player stand-in (32-bit, like the player)
#   info-pages/*.html                     the information page in each language, UTF-8
#   README.txt LICENSE.txt CHANGELOG.txt  for Windows users: CR LF line ends, opened by a double
#                                         click (a file without an extension asks for a program)
#   BUILDINFO.txt                         the commit it was built from (written by release.sh)
#   SHA256SUMS
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(tbp_arch x64)
else()
  set(tbp_arch x86)
endif()
install(TARGETS Plugin LIBRARY DESTINATION ${tbp_arch})
install(TARGETS tbphost RUNTIME DESTINATION tools/${tbp_arch})
if(tbp_arch STREQUAL x86)
  install(TARGETS fakeamp RUNTIME DESTINATION tools)
endif()
# The version the plug-in reports to the mail client, as README.txt names it.
set(PLUGIN_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in ${PROJECT_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
# The changelog's Unreleased section, named by this version and dated by the commit
# (SOURCE_DATE_EPOCH, which the release sets).
install(CODE "
  set(SOURCE \"${PROJECT_SOURCE_DIR}/CHANGELOG.md\")
  set(TARGET \"\${CMAKE_INSTALL_PREFIX}/CHANGELOG.txt\")
  set(VERSION \"${PROJECT_VERSION}\")
  message(STATUS \"Installing: \${TARGET}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/release_changelog.cmake\")")
set(TBP_INFO_PAGES_DIR "" CACHE PATH "Folder of the UTF-8 information pages to package")
if(TBP_INFO_PAGES_DIR)
  install(DIRECTORY ${TBP_INFO_PAGES_DIR}/ DESTINATION info-pages)
endif()

# The shipped files of both builds (the release workflow): this tree's, then the 32-bit tree's
# through its own preset.
if(tbp_arch STREQUAL x64)
  add_custom_target(release_files
    COMMAND ${CMAKE_COMMAND} --preset win32
    COMMAND ${CMAKE_COMMAND} --build --preset win32-release-files
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} USES_TERMINAL VERBATIM)
  add_dependencies(release_files Plugin tbphost fakeamp)
endif()
