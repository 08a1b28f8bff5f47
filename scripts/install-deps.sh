#!/usr/bin/env bash
# Installs what building and running the setup program under Wine needs. Idempotent and quick when
# everything is already there. Never adds the i386 architecture: this machine cannot run 32-bit code.
set -euo pipefail
pkgs=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 fonts-wine fonts-liberation
      xvfb xauth x11-utils imagemagick xdotool cmake ninja-build googletest file python3 clang-format g++
      clang-tidy librsvg2-bin  # rsvg-convert renders the skin images and the suite's icon from their SVG sources
      openssl osslsigncode     # the signature tests make a certificate of their own and sign a package with it
      python3-yaml python3-jsonschema)  # the winget manifest's test reads it and validates it against winget's schemas
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
