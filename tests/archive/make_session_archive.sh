#!/usr/bin/env bash
# Makes the session archive that the real-library test extracts: a folder
# SESSION1 with a program file, a deflatable text and a nested folder, zipped
# by 7-Zip with the default archive password and the traditional encryption.
#   make_session_archive.sh <output-folder>
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/SESSION1/media/clips"
cd "$out"
head -c 70000 /dev/urandom > SESSION1/main.exe
for i in $(seq 1 2000); do echo "Line $i of the course notes"; done > SESSION1/notes.txt
printf 'clip\r\n\x00\xff' > SESSION1/media/clips/intro.swf
: > SESSION1/media/empty.dat
7z a -tzip -pmorvekaln -mem=ZipCrypto SESSION1.zip SESSION1 > /dev/null
