#!/usr/bin/env bash
# The benchmark (not part of CI): builds the native library, makes three archives
# with 7-Zip and traditional encryption (media, many small files, deep folders)
# and extracts each with the library, with 7z x and with bsdtar, on all
# processors and on two. Then a hostile archive of names that can never become
# folders (a file f, then four 65,533-byte names of one-letter folders below
# it) must fail within 1 s and 64 MiB, and 40,000 folders whose names collide
# in std::hash may take at most 1.5 times as long as 40,000 random names; the
# script exits non-zero beyond either bound.
#   unzip32/bench/run.sh [WORK_FOLDER]   (default build/unzip32-bench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:-$root/build/unzip32-bench}
password=morvekaln
mkdir -p "$work"

cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$work/build" unzip32_bench >/dev/null

make_archive() {  # name, source folder
    [[ -f $work/$1 ]] && return
    (cd "$2" && 7z a -tzip -bd -bso0 -p"$password" -mem=ZipCrypto "$work/$1" .)
}

if [[ ! -f $work/data/.made ]]; then
    rm -rf "$work/data"
    python3 - "$work/data" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(42)
words = [w.encode() for w in 'the course lesson module quiz answer video learner chapter page section note'.split()]
def text(n):
    return b' '.join(rnd.choice(words) for _ in range(n // 6)) + b'\n'
def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
# Media-like: a dozen incompressible 8 MB files, one large text, a few thousand documents.
media = os.path.join(root, 'media')
for i in range(12):
    put(os.path.join(media, 'video', 'clip%02d.mp4' % i), os.urandom(8 * 1024 * 1024))
put(os.path.join(media, 'transcript.txt'), text(48 * 1024 * 1024))
for i in range(3000):
    put(os.path.join(media, 'docs', 'part%02d' % (i // 100), 'doc%04d.html' % i), text(rnd.randint(2000, 22000)))
# Many small files: about 8,000 files, about 120 MB, half compressible.
small = os.path.join(root, 'small')
for i in range(8000):
    size = rnd.randint(4000, 26000)
    data = text(size) if i % 2 else os.urandom(size)
    put(os.path.join(small, 'unit%02d' % (i // 200), 'file%04d.dat' % i), data)
open(os.path.join(root, '.made'), 'w').close()
PY
fi
if [[ ! -f $work/data/.made-deep ]]; then
    python3 - "$work/data" <<'PY'
import os, sys
# Deep: a chain of 1,000 folders with a small file in each.
folder = os.path.join(sys.argv[1], 'deep')
for level in range(1000):
    folder = os.path.join(folder, 'd')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'level.txt'), 'w') as f:
        f.write('%d\n' % level)
open(os.path.join(sys.argv[1], '.made-deep'), 'w').close()
PY
fi
if [[ ! -f $work/deep-names.zip ]]; then
    python3 - "$work/deep-names.zip" <<'PY'
import struct, sys, zlib
# Stored entries, written byte by byte: no archiver makes such names.
entries = [(b'f', b'a small file\n')]
for k in range(4):
    name = b'f/b%d/' % k
    name += b'a/' * ((65533 - len(name) - 1) // 2)
    name += b'x' * (65533 - len(name))
    entries.append((name, b'x'))
local, central = b'', b''
for name, data in entries:
    crc = zlib.crc32(data)
    fixed = struct.pack('<HHHHHIII', 20, 0, 0, 0x6000, 0x5a21, crc, len(data), len(data))
    central += b'PK\x01\x02' + struct.pack('<H', 20) + fixed + struct.pack('<HHHHHII', len(name), 0, 0, 0, 0, 0, len(local)) + name
    local += b'PK\x03\x04' + fixed + struct.pack('<HH', len(name), 0) + name + data
end = b'PK\x05\x06' + struct.pack('<HHHHIIH', 0, 0, len(entries), len(entries), len(central), len(local), 0)
with open(sys.argv[1], 'wb') as f:
    f.write(local + central + end)
PY
fi
make_archive media.zip "$work/data/media"
make_archive small.zip "$work/data/small"
make_archive deep.zip "$work/data/deep"
ls -l "$work"/*.zip | awk '{printf "%s %.1f MB\n", $NF, $5 / 1048576}'
echo "Processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) available"
archives=("$work/media.zip" "$work/small.zip" "$work/deep.zip")
"$work/build/unzip32/unzip32_bench" compare "$work" "${archives[@]}" --password "$password"
"$work/build/unzip32/unzip32_bench" compare "$work" "${archives[@]}" --password "$password" --cores 2
echo "hostile archives, all processors"
status=0
"$work/build/unzip32/unzip32_bench" bounded "$work" "$work/deep-names.zip" 1 64 || status=1
"$work/build/unzip32/unzip32_bench" collide "$work/collide" 40000 || status=1
exit $status
