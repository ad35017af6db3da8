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
  cmake g++ make ninja-build clang libclang-rt-14-dev clang-tidy clang-format
  ccache unzip python3 git
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 xvfb xauth xdotool
  googletest libgtest-dev libbenchmark-dev
  libtag1-dev python3-mutagen locales
  fp-compiler-3.2.2 fpc-source-3.2.2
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

# The regional settings the tests, the demo and the release run under (Wine takes its code page,
# date format and decimal separator from them). Generated when missing, then checked: a locale
# that is not there makes every shell that asks for it print "setlocale: ... cannot change
# locale".
has_locale() { locale -a 2>/dev/null | grep -qix "$1.utf-\?8"; }
for wanted in en_US ru_RU; do
  if ! has_locale "$wanted"; then
    need_root "locale $wanted.UTF-8"
    sed -i "s/^# *\($wanted.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" >> /etc/locale.gen
    locale-gen >/dev/null
  fi
  if ! has_locale "$wanted"; then
    echo "install-deps: the locale $wanted.UTF-8 could not be generated (locale-gen; /etc/locale.gen)" >&2
    exit 1
  fi
done

# ---- 32-bit programs -------------------------------------------------------------------------
# 32-bit Wine needs a kernel that runs 32-bit programs. Some virtual machines run 64-bit code
# only; there, the i386 format is handed to qemu-user through binfmt_misc. Debian 12's own
# qemu 7.2 takes about 90 s to start each Wine program (it ignores Wine's address hints), so
# the newer qemu-user-static from bookworm-backports is used, on the mirror apt already uses.
# Prints one line saying how 32-bit programs run; a way that cannot be set up is said loudly,
# and the test command then checks the 32-bit DLL by its export table only.
# shellcheck source=scripts/bitness.sh
. "$(dirname "${BASH_SOURCE[0]}")/bitness.sh"

binfmt=/proc/sys/fs/binfmt_misc
qemu_i386=/usr/bin/qemu-i386
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

cannot_emulate() {
  echo "install-deps: WARNING: 32-bit programs cannot run here: $*" >&2
  echo "install-deps: WARNING: the 32-bit Plugin.TBP will be checked by its export table only" >&2
  return 0
}

# The Debian mirror of the machine's main suite, from its apt sources (one-line or deb822).
debian_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && $3 == "bookworm" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' "$f"
  done | head -n1 | grep . && return 0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      { uri = ""; main = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uri = u[1] }
          if ($i ~ /^Suites:/ && $i ~ /[ \t]bookworm([ \t]|$)/) main = 1
        }
        if (main && uri != "") { print uri; exit } }' "$f"
  done | head -n1 | grep .
}

qemu_version() {
  "$qemu_i386" --version 2>/dev/null | sed -nE '1s/.*version ([0-9][0-9.]*).*/\1/p'
}

setup_qemu_i386() {
  local major mirror signed_by
  major=$(qemu_version | cut -d. -f1)
  if [ -z "$major" ] || [ "$major" -lt 8 ]; then
    need_root "qemu-user-static from bookworm-backports"
    if ! apt-cache policy 2>/dev/null | grep -q 'bookworm-backports'; then
      mirror=$(debian_mirror) || { cannot_emulate "no Debian mirror found in the apt sources for bookworm-backports"; return 1; }
      signed_by=/usr/share/keyrings/debian-archive-keyring.gpg
      printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: %s\n' \
        "$mirror" "$signed_by" >/etc/apt/sources.list.d/tbp-bookworm-backports.sources
      apt-get update -qq || true
    fi
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -t bookworm-backports qemu-user-static >/dev/null; then
      cannot_emulate "qemu-user-static could not be installed from bookworm-backports"
      return 1
    fi
    major=$(qemu_version | cut -d. -f1)
    if [ -z "$major" ] || [ "$major" -lt 8 ]; then
      cannot_emulate "bookworm-backports gave no qemu-user newer than 7 ($(qemu_version))"
      return 1
    fi
  fi
  if [ ! -f "$binfmt/register" ]; then
    need_root "mounting binfmt_misc"
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
      { cannot_emulate "binfmt_misc cannot be mounted (not permitted in this container?)"; return 1; }
  fi
  # The F flag pins the interpreter that was open when the format was registered: an entry
  # made for another qemu binary (or an older one since replaced) is registered again.
  if [ -f "$binfmt/qemu-i386" ] && ! runs_32bit; then
    echo -1 >"$binfmt/qemu-i386" 2>/dev/null || true
  fi
  if [ ! -f "$binfmt/qemu-i386" ]; then
    printf ':qemu-i386:M::%s:%s:%s:F\n' "$i386_magic" "$i386_mask" "$qemu_i386" >"$binfmt/register" 2>/dev/null ||
      { cannot_emulate "the i386 format cannot be registered with binfmt_misc (not permitted?)"; return 1; }
  fi
  runs_32bit || { cannot_emulate "registered qemu-i386 $(qemu_version), but 32-bit programs still do not start"; return 1; }
}

case "$(bitness_32)" in
  native) echo "install-deps: 32-bit programs run natively" ;;
  *)
    if setup_qemu_i386; then
      echo "install-deps: 32-bit programs run through qemu-user $(qemu_version) (binfmt_misc; this kernel runs no 32-bit code)"
    fi
    ;;
esac
