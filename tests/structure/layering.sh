#!/usr/bin/env bash
# Keeps the shape of the tree. Usage: layering.sh ROOT TABLE
# TABLE is the build tree's layering.txt, which CMake writes from what each folder's targets link
# (cmake/tbp_layering.cmake): a file may include a project header only from its own folder and
# from the folders of the libraries its folder's targets link. Only the sources this tree
# compiles are judged, with every header of the table's folders; each tree checks its own.
# Beside the table, in every tree:
#  - common/ links no other folder, and the folders plugin/ links link common/ only;
#  - the unit and the end-to-end tests include each other's headers nowhere;
#  - <windows.h> appears only in *_win32.cpp files (tests/e2e/ and tests/kit/ are Win32 as a
#    whole).
# Prints every breach; exits 1 when there is one.
set -euo pipefail
root=${1:?usage: layering.sh ROOT TABLE}
table=${2:?usage: layering.sh ROOT TABLE, the layering.txt of a build tree}
[ -r "$table" ] || { echo "layering: no table at $table (configure the tree)" >&2; exit 1; }
breaches=0
breach() {
  echo "layering: $1" >&2
  breaches=$((breaches + 1))
}

project_includes() {  # file -> the project headers it includes, one per line
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}

declare -A allowed=() compiled=()
while read -r kind name rest; do
  case "$kind" in
    folder) allowed[$name]=$rest ;;
    compiles) compiled[$name]=1 ;;
  esac
done <"$table"
cd "$root"

folder_of() {  # file -> the deepest folder of the table that holds it, or nothing
  local dir=${1%/*}
  while [ "$dir" != "$1" ]; do
    if [ -n "${allowed[$dir]+set}" ]; then
      echo "$dir"
      return
    fi
    case "$dir" in */*) dir=${dir%/*} ;; *) return ;; esac
  done
}

for file in "${!compiled[@]}"; do
  [ -n "$(folder_of "$file")" ] || breach "$file is compiled, but lies in no folder of the table"
done

while IFS= read -r file; do
  case "$file" in *.cpp) [ -n "${compiled[$file]+set}" ] || continue ;; esac  # another tree's
  folder=$(folder_of "$file")
  [ -n "$folder" ] || continue  # a folder this tree builds nothing of
  while IFS= read -r header; do
    case "$header" in */*) ;; *) continue ;; esac  # a header beside the file, or generated
    ok=0
    for a in ${allowed[$folder]}; do
      case "$header" in "$a"/*) ok=1 ;; esac
    done
    [ "$ok" -eq 1 ] || breach "$file includes $header, whose folder no target of $folder/ links"
  done < <(project_includes "$file")
done < <(git ls-files '*.cpp' '*.hpp')

# The shape the links must keep, whatever a CMakeLists.txt says: common/ uses no other folder,
# and the folders plugin/ composes use common/ only, never one another.
if [ -n "${allowed[common]+set}" ] && [ "${allowed[common]}" != common ]; then
  breach "common/ links ${allowed[common]#common }: it may link no other folder"
fi
for part in ${allowed[plugin]:-}; do
  case "$part" in plugin | common) continue ;; esac
  [ "${allowed[$part]:-$part common}" = "$part common" ] ||
    breach "$part/ links ${allowed[$part]#$part }: a folder plugin/ composes may link common/ only"
done

for pair in "tests/unit tests/e2e" "tests/e2e tests/unit"; do
  read -r from to <<<"$pair"
  while IFS= read -r file; do
    while IFS= read -r header; do
      case "$header" in "$to"/*) breach "$file includes $header (the unit and end-to-end tests share only tests/common/)" ;; esac
    done < <(project_includes "$file")
  done < <(git ls-files "$from/*.cpp" "$from/*.hpp")
done

while IFS= read -r file; do
  case "$file" in
    *_win32.cpp | tests/e2e/* | tests/kit/*) ;;
    *) breach "$file includes <windows.h> (only *_win32.cpp files may)" ;;
  esac
done < <(git grep -l -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<windows\.h>' -- '*.cpp' '*.hpp' '*.h' || true)

if [ "$breaches" -gt 0 ]; then
  echo "layering: $breaches breach(es)" >&2
  exit 1
fi
echo "layering: every include runs along a link of $table"
