#!/usr/bin/env bash
# WINDOWS under win95 ... win10: the version matrix in a private copy of the test prefix.
set -euo pipefail
exec bash "$TBP_SOURCE_DIR/scripts/windows-version-matrix.sh" "$1"
