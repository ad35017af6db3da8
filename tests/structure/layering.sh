#!/usr/bin/env bash
# Keeps the shape of the tree:
#  - a subsystem folder (winamp/, id3/, sysinfo/, calendar/) includes headers from common/ and
#    from itself only: never from another subsystem, plugin/ or host/;
#  - common/ includes nothing of the project but common/;
#  - plugin/ composes the subsystems: it includes common/, winamp/, id3/, sysinfo/, calendar/
#    and itself;
#  - host/ and fakeamp/ include common/ (where the interface headers are) and themselves only;
#  - the benchmarks include the product's folders, host/ and the host-side test kit
#    (tests/kit/), never the end-to-end tests; fuzz/ likewise, with tests/common/;
#  - tests/common/ (shared by the unit and end-to-end tests) and tests/kit/ include neither of
#    the suites; the unit and end-to-end tests include each other's headers nowhere; the unit
#    tests include the product's folders, host/, fakeamp/ (its command line) and tests/common/;
#  - <windows.h> appears only in *_win32.cpp files (tests/e2e/ and tests/kit/ are Win32 as a
#    whole).
# Prints every breach; exits 1 when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$root"
breaches=0
breach() {
  echo "layering: $1" >&2
  breaches=$((breaches + 1))
}

project_includes() {  # file -> the project headers it includes, one per line
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}

check_folder() {  # folder, then the folders it may include from
  local folder=$1
  shift
  local allowed=("$folder" "$@")
  local file header ok
  while IFS= read -r file; do
    while IFS= read -r header; do
      case "$header" in */*) ;; *) continue ;; esac  # a header beside the file, or generated
      ok=0
      for a in "${allowed[@]}"; do
        case "$header" in "$a"/*) ok=1 ;; esac
      done
      [ "$ok" -eq 1 ] || breach "$file includes $header"
    done < <(project_includes "$file")
  done < <(git ls-files "$folder/*.cpp" "$folder/*.hpp")
}

subsystems=(winamp id3 sysinfo calendar)
product=(common "${subsystems[@]}" plugin)

check_folder common
for subsystem in winamp id3 sysinfo calendar; do
  check_folder "$subsystem" common
done
check_folder plugin common "${subsystems[@]}"
check_folder host common
check_folder fakeamp common
check_folder bench "${product[@]}" host tests/kit
check_folder fuzz "${product[@]}" host tests/common
check_folder tests/common "${product[@]}" host
check_folder tests/kit common host
check_folder tests/unit "${product[@]}" host fakeamp tests/common
check_folder tests/e2e "${product[@]}" host tests/common tests/kit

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
echo "layering: every dependency runs one way"
