#!/usr/bin/env bash
# Makes the session archives of the end-to-end tests with 7-Zip and the
# traditional ZIP encryption.
#   make-archives.sh <output folder> <folder that holds SESSION1/main.exe>
#                    <folder that holds a SESSION1/main.exe that needs a library>
set -euo pipefail
out=$1
src=$2
needs_library=$3
mkdir -p "$out"
rm -f "$out"/*.zip
# A session archive without the session program: SESSION1 holds only a note.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/SESSION1"
echo "no program here" >"$stage/SESSION1/readme.txt"
(cd "$stage" && 7z a -tzip -pmorvekaln -mem=ZipCrypto "$out/nomain.zip" SESSION1 >/dev/null)
# A session program that imports from a library the archive does not hold.
(cd "$needs_library" && 7z a -tzip -pmorvekaln -mem=ZipCrypto "$out/needslibrary.zip" SESSION1 >/dev/null)
cd "$src"
7z a -tzip -pmorvekaln -mem=ZipCrypto "$out/good.zip" SESSION1 >/dev/null
7z a -tzip '-ps3cret pass' -mem=ZipCrypto "$out/secret.zip" SESSION1 >/dev/null
7z a -tzip -pnot-the-one -mem=ZipCrypto "$out/wrongpw.zip" SESSION1 >/dev/null
# A damaged copy: one byte in the middle of main.exe's stored data flipped,
# so that the entry decrypts but fails its CRC check.
7z a -tzip -pmorvekaln -mem=ZipCrypto -mx=0 "$out/damaged.zip" SESSION1 >/dev/null
size=$(stat -c %s "$out/damaged.zip")
python3 - "$out/damaged.zip" $((size / 2)) <<'PY'
import sys
path, at = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as f:
    f.seek(at)
    b = f.read(1)
    f.seek(at)
    f.write(bytes([b[0] ^ 0x5A]))
PY
