#!/usr/bin/env bash
# Installs what the build, the tests and the demo need from Debian's packages,
# when something is missing (quick when all is there). Run as root.
set -euo pipefail
packages=(wine wine64 xvfb xauth x11-utils cmake ninja-build g++ clang
          g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev zlib1g-dev
          googletest libgtest-dev libbenchmark-dev p7zip-full libarchive-tools
          imagemagick icoutils fonts-dejavu-core python3 locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
