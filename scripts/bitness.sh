#!/usr/bin/env bash
# Sourced: what this machine can run, and what a Windows program is built for.
#
#   runs_32bit      true when the kernel runs 32-bit programs (32-bit Wine needs that; some
#                   virtual machines run 64-bit code only)
#   pe_bits FILE    32 or 64: the machine type in a PE file's header (empty when not a PE file)

runs_32bit() {
  [ -x /lib/ld-linux.so.2 ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1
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
