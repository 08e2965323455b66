#!/usr/bin/env sh
# Compiles the Japanese UTF-8 locale into a folder of the build, for Wine
# processes started with LOCPATH=<folder> LC_ALL=ja_JP.UTF-8: Wine then runs
# them with the ANSI code page 932 and can name files in Japanese.
#   make-japanese-locale.sh <folder>
set -eu
mkdir -p "$1"
# localedef warns about details of the locale's sources; what counts is the result.
localedef -i ja_JP -f UTF-8 "$1/ja_JP.UTF-8" >/dev/null 2>&1 || true
test -f "$1/ja_JP.UTF-8/LC_CTYPE"
