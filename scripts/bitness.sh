#!/usr/bin/env bash
# Sourced: what this machine can run, and what a Windows program is built for.
#
#   bitness_32      how 32-bit programs run here: native, emulated (qemu-user through
#                   binfmt_misc, on kernels that run 64-bit code only) or none
#   runs_32bit      true when 32-bit programs run at all (32-bit Wine needs that)
#   wine_bits       the build to use where either would do: 32 where 32-bit programs run
#                   (natively or emulated), 64 otherwise
#   pe_bits FILE    32 or 64: the machine type in a PE file's header (empty when not a PE file)

runs_32bit() {
  [ -x /lib/ld-linux.so.2 ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1
}

# binfmt_misc formats are tried before the kernel's own ELF loader, so an enabled qemu-i386
# entry means every 32-bit program goes through the emulator.
bitness_32() {
  if ! runs_32bit; then
    echo none
  elif grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null; then
    echo emulated
  else
    echo native
  fi
}

wine_bits() {
  if runs_32bit; then echo 32; else echo 64; fi
}

pe_bits() {
  local offset machine
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$offset" ] || return 0
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  case "$machine" in
    014c) echo 32 ;;
    8664) echo 64 ;;
  esac
}
