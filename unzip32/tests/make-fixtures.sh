#!/usr/bin/env bash
# Makes the archives that the round-trip tests read, with 7-Zip (and Python's
# zipfile for data descriptors), from trees of known content. Runs once per
# build folder; the tests compare what the library extracts with the trees.
set -euo pipefail
out=${1:?usage: make-fixtures.sh OUTPUT_FOLDER}
stamp="$out/.made-3"
[[ -f $stamp ]] && exit 0
rm -rf "$out"
mkdir -p "$out"

python3 - "$out" <<'PY'
import os, random, sys, time
out = sys.argv[1]
rnd = random.Random(20250101)
def write(path, data):
    full = os.path.join(out, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data)
    # An even second in the past: DOS times count in two-second steps.
    os.utime(full, (1700000000, 1700000000))
words = [b'alpha', b'beta', b'course', b'lesson', b'module', b'quiz', b'answer', b'\n']
text = lambda n: b' '.join(rnd.choice(words) for _ in range(n))
write('tree/readme.txt', b'Welcome to the course.\n')
write('tree/docs/chapter1.txt', text(120000))
write('tree/docs/images/photo.bin', rnd.randbytes(3 * 1024 * 1024 + 17))
write('tree/docs/empty.txt', b'')
write('tree/with space.txt', b'spaced\n')
write('tree/\u00dcbung/na\u00efve caf\u00e9.txt', text(50))
write('tree/\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt', text(20))
write('tree/deep/a/b/c/d/e.txt', b'deep\n')
os.makedirs(os.path.join(out, 'tree/empty-folder'))
# More than 65535 entries: 7-Zip must write the Zip64 end record.
for i in range(65600):
    write('many/d%03d/f%05d.txt' % (i // 1000, i), b'%d\n' % i)
PY

cd "$out/tree"
7z a -tzip -bd -bso0 ../plain.zip .
7z a -tzip -bd -bso0 -mx=0 ../stored.zip .
7z a -tzip -bd -bso0 -pmorvekaln -mem=ZipCrypto ../crypt.zip .
7z a -tzip -bd -bso0 -mx=0 -pmorvekaln -mem=ZipCrypto ../crypt-stored.zip .
cd "$out/many"
7z a -tzip -bd -bso0 -mx=1 ../zip64-many.zip .

# Written to a pipe, Python's zipfile puts sizes and CRC after the data.
cd "$out/tree"
python3 - <<'PY' | cat > "$out/descriptor.zip"
import os, sys, zipfile
with zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z:
    for folder, dirs, files in sorted(os.walk('.')):
        dirs.sort()
        rel = os.path.relpath(folder, '.')
        if rel != '.':
            z.write(folder, rel + '/')
        for name in sorted(files):
            z.write(os.path.join(folder, name), os.path.normpath(os.path.join(rel, name)))
PY
touch "$stamp"
