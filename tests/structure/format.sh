#!/usr/bin/env bash
# Every tracked C++ source and header is formatted as the root .clang-format says. $1: the source
# root. Prints each file that clang-format would change; exits 1 when there is one.
set -euo pipefail
root=$1
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "format: clang-format not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
files=$(mktemp)
trap 'rm -f "$files"' EXIT
git ls-files -z '*.cpp' '*.hpp' '*.h' '*.cc' >"$files"
[ -s "$files" ] || { echo "format: no C++ file tracked in $root" >&2; exit 1; }
if ! xargs -0 "$format" --dry-run -Werror <"$files"; then
  echo "format: run clang-format -i on the files above" >&2
  exit 1
fi
echo "format: $(tr -cd '\0' <"$files" | wc -c) files as .clang-format says"
