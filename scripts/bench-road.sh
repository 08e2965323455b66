#!/usr/bin/env bash
# Times the session road of the real QOX.exe under Wine, with a session
# program that ends at once, on the demo archive and on a 200 MB session
# archive: from the start of QOX.exe to the start of the session program, and
# from its end to the launcher's exit. Splits the time into the fixed waits
# (two 200 ms timer ticks; one second per session folder in the clean-up),
# Wine's own start of a process, the copy, the extraction, the removal, and the
# rest. A benchmark, not a test: run it by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${QOX_BENCH_RUNS:-3}

if [ -z "${QOX_BENCH_INNER:-}" ]; then
  scripts/setup.sh
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$(nproc)" --target QOX unzip32 qox_demo_session qox_road_stages >/dev/null
  b="$root/build/bench-road"
  mkdir -p "$b/app"
  cp dist/win64/QOX.exe dist/win64/unzip32.dll build/win64/bench/qox_road_stages.exe "$b/app/"
  cp build/win64/democourse/SESSION1/main.exe "$b/app/session.exe"
  if [ ! -f "$b/large.zip" ]; then
    echo "== Making a 200 MB session archive (7-Zip, traditional encryption)"
    rm -rf "$b/src" && mkdir -p "$b/src/SESSION1/media" "$b/src/SESSION1/docs"
    cp build/win64/democourse/SESSION1/main.exe "$b/src/SESSION1/"
    for i in $(seq 1 16); do head -c 12M /dev/urandom > "$b/src/SESSION1/media/clip$i.bin"; done
    python3 - "$b/src/SESSION1/docs" <<'PY'
import sys, random
random.seed(1)
words = "project plan scope cost budget risk schedule control quality team stakeholder review".split()
for i in range(2000):
    with open(f"{sys.argv[1]}/page{i:04d}.html", "w") as f:
        f.write(" ".join(random.choice(words) for _ in range(3000)))
PY
    (cd "$b/src" && 7z a -tzip -pmorvekaln -mem=ZipCrypto "$b/large.zip" SESSION1 >/dev/null)
  fi
  (cd build/win64/democourse && rm -f "$b/demo.zip" && 7z a -tzip -pmorvekaln -mem=ZipCrypto "$b/demo.zip" SESSION1 >/dev/null)
  export QOX_WINEPREFIX="$root/build/bench-prefix" QOX_BENCH_INNER=1
  exec scripts/with-wine.sh "$0" "$@"
fi

b="$root/build/bench-road"
app="$b/app"
record="$b/record.txt"
export QOX_SESSION_SECONDS=0 QOX_SESSION_RECORD="$(winepath -w "$record")"
now_ft() { python3 -c 'import time; print(int((time.time() + 11644473600) * 1e7))'; }
ms() { python3 -c "print(f'{($2 - $1) / 1e4:.0f}')"; }

# Wine's own cost of starting and ending a program (the session program with nothing to do).
w0=$(now_ft); QOX_SESSION_RECORD= wine "$app/session.exe"; w1=$(now_ft)
wine_ms=$(ms "$w0" "$w1")

printf '%-10s %6s %6s %6s %6s %6s %6s %6s %6s\n' archive size_MB to_sess after total fixed copy extract rest
for archive in demo large; do
  cp "$b/$archive.zip" "$app/QOXSESS1.bak"
  size=$(( $(stat -c %s "$b/$archive.zip") / 1048576 ))
  for run in $(seq 1 "$runs"); do
    mkdir -p "$WINEPREFIX/drive_c/bench" && cp "$app/QOXSESS1.bak" "$WINEPREFIX/drive_c/bench/"
    stages=$(cd "$app" && wine qox_road_stages.exe 'C:\bench\QOXSESS1.bak' 2>/dev/null | tr -d '\r')
    copy=$(echo "$stages" | sed -n 's/copy_ms=//p'); extract=$(echo "$stages" | sed -n 's/extract_ms=//p')
    remove=$(echo "$stages" | sed -n 's/remove_ms=//p')
    rm -f "$record"
    t0=$(now_ft)
    (cd "$app" && wine QOX.exe)
    t1=$(now_ft)
    started=$(sed -n 's/^started=//p' "$record")
    to_session=$(ms "$t0" "$started"); after=$(ms "$started" "$t1"); total=$(ms "$t0" "$t1")
    fixed=1400
    rest=$(python3 -c "print(f'{$total - $fixed - $copy - $extract - $remove - 2 * $wine_ms:.0f}')")
    printf '%-10s %6s %6s %6s %6s %6s %6.0f %6.0f %6s\n' "$archive" "$size" "$to_session" "$after" "$total" "$fixed" "$copy" "$extract" "$rest"
  done
done
echo "(ms; fixed = two 200 ms ticks + 1000 ms clean-up pause; Wine's start and end of one program: $wine_ms ms, counted twice in the rest's deduction: QOX.exe and the session program; rest = total - fixed - copy - extract - removal - Wine)"
