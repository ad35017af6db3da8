#!/usr/bin/env bash
# WINDOWS under each Windows version the build's prefix can be set to (win95 ... win10 in the
# 32-bit prefix, winxp64 ... win10 in the 64-bit one): the version matrix in a private copy.
set -euo pipefail
exec bash "$TBP_SOURCE_DIR/scripts/windows-version-matrix.sh" "$1"
