# The changelog as the release ships it, for Windows users:
#
#   cmake -D SOURCE=CHANGELOG.md -D TARGET=CHANGELOG.txt -D VERSION=1.8 -P release_changelog.cmake
#
# The "## [Unreleased]" section becomes "## [VERSION] - YYYY-MM-DD", dated by SOURCE_DATE_EPOCH
# (the release sets it from its commit; CMake's TIMESTAMP reads it), and the lines end in CR LF.
# What only builders need stays in the repository: the lines from a line "<!-- for builders -->"
# to a line "<!-- end for builders -->", both included, are left out.
# A changelog with no section for VERSION, or with one already beside an Unreleased section
# (the version was not raised), is an error.
foreach(variable SOURCE TARGET VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "release_changelog: ${variable} is not set")
  endif()
endforeach()
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(REPLACE "." "\\." version_pattern "${VERSION}")
set(unreleased "\n## [Unreleased]\n")
string(FIND "${text}" "${unreleased}" unreleased_at)
if(text MATCHES "\n## \\[${version_pattern}\\]")
  if(NOT unreleased_at EQUAL -1)
    message(FATAL_ERROR "release_changelog: ${SOURCE} has a section for ${VERSION} and one "
                        "Unreleased: raise the version in CMakeLists.txt first")
  endif()
elseif(unreleased_at EQUAL -1)
  message(FATAL_ERROR "release_changelog: ${SOURCE} has no section for ${VERSION} nor an "
                      "Unreleased one")
else()
  string(REPLACE "${unreleased}" "\n## [${VERSION}] - ${date}\n" text "${text}")
endif()
set(builders_start "\n<!-- for builders -->\n")
set(builders_end "\n<!-- end for builders -->\n")
string(FIND "${text}" "${builders_start}" start)
while(NOT start EQUAL -1)
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "${builders_end}" length)
  if(length EQUAL -1)
    message(FATAL_ERROR "release_changelog: ${SOURCE}: a '<!-- for builders -->' line without "
                        "its '<!-- end for builders -->'")
  endif()
  string(LENGTH "${builders_end}" end_length)
  math(EXPR after "${start} + ${length} + ${end_length}")
  string(SUBSTRING "${text}" 0 ${start} before)
  string(SUBSTRING "${text}" ${after} -1 tail)
  set(text "${before}\n${tail}")
  string(FIND "${text}" "${builders_start}" start)
endwhile()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TARGET}" "${text}")
