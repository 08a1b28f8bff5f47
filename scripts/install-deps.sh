#!/usr/bin/env bash
# Installs what building and running the setup program under Wine needs. Idempotent and quick when
# everything is already there. Where this machine runs 32-bit code (a tiny 32-bit program is tried, not
# guessed), it adds the i386 architecture and Wine's 32-bit loader, so that the shipped 32-bit Setup.exe
# runs as it does on a 64-bit Windows; where it does not, it says so once and the 32-bit build is compiled
# and linked only.
set -euo pipefail
pkgs=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 fonts-wine fonts-liberation
      xvfb xauth x11-utils imagemagick xdotool cmake ninja-build googletest file python3 clang-format g++
      clang-tidy librsvg2-bin  # rsvg-convert renders the skin images and the suite's icon from their SVG sources
      openssl osslsigncode     # the signature tests make a certificate of their own and sign a package with it
      python3-yaml python3-jsonschema  # the winget manifest's test reads it and validates it against winget's schemas
      binutils)                # as and ld make the 32-bit probe below
export DEBIAN_FRONTEND=noninteractive
updated=0
missing_of() {  # prints the packages of "$@" that are not installed
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
install() {
  echo "Installing: $*"
  [ $updated = 1 ] || { apt-get update -qq; updated=1; }
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
mapfile -t missing < <(missing_of "${pkgs[@]}")
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# Whether this machine runs 32-bit code: a static 32-bit Linux program that only exits with 0.
runs_32bit() {
  local dir rc=1
  dir=$(mktemp -d)
  printf '.globl _start\n_start:\n  movl $1, %%eax\n  xorl %%ebx, %%ebx\n  int $0x80\n' >"$dir/probe.s"
  if as --32 "$dir/probe.s" -o "$dir/probe.o" 2>/dev/null && ld -m elf_i386 "$dir/probe.o" -o "$dir/probe" 2>/dev/null
  then
    "$dir/probe" 2>/dev/null && rc=0
  fi
  rm -rf "$dir"
  return $rc
}
if [ -x /usr/lib/wine/wine ] && [ -z "$(missing_of wine32:i386)" ]; then
  :
elif runs_32bit; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    updated=0
  fi
  install wine32:i386
else
  echo "This machine does not run 32-bit code: the shipped 32-bit Setup.exe is built but not run; the tests run the x86_64 build only."
fi
