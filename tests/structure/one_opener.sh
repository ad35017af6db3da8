#!/usr/bin/env bash
# Every file the plug-in, the tools and the benchmark open goes through the one opener
# (common/file_open.hpp): the system's CreateFile is called in its two entries only. The tests
# open files in their own ways. Prints every other call; exits 1 when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
cd "$root"
calls=$(git grep --untracked -n -E '\bCreateFile[AW2]?\b' -- '*.cpp' '*.hpp' '*.h' \
  ':!tests/' ':!common/file_open_win32.cpp' ':!common/file_open_wide_win32.cpp' || true)
if [ -n "$calls" ]; then
  echo "one_opener: a file opened past common/file_open.hpp:" >&2
  echo "$calls" >&2
  exit 1
fi
echo "one_opener: every file is opened through common/file_open.hpp"
