#!/usr/bin/env bash
# Installs what the builds and tests need on Debian 12; skips what is already there.
set -euo pipefail

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: run as root (apt-get is needed for: $*)" >&2
    exit 1
  fi
}

packages=(
  cmake g++ make ninja-build clang libclang-rt-14-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 xvfb xauth xdotool
  googletest libgtest-dev libbenchmark-dev
  libtag1-dev python3-mutagen locales
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_root "i386 architecture"
  dpkg --add-architecture i386
  apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -gt 0 ]; then
  need_root "${missing[*]}"
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The regional settings the tests and the demo run under (Wine takes its code page, date format
# and decimal separator from them).
for wanted in en_US ru_RU; do
  if ! locale -a 2>/dev/null | grep -qix "$wanted.utf-\?8"; then
    need_root "locale $wanted.UTF-8"
    sed -i "s/^# *\($wanted.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" >> /etc/locale.gen
    locale-gen >/dev/null
  fi
done
