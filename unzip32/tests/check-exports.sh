#!/usr/bin/env bash
# Checks the shipped unzip32.dll files from outside, as the launcher sees them:
# each exports exactly UzpVersion2 and Wiz_SingleEntryUnzip under those plain
# names (a lost --kill-at would export UzpVersion2@4 and the launcher would
# find nothing), and on the 32-bit target both entries pop their own arguments
# as __stdcall does: every return of UzpVersion2 is "ret $0x4", every return
# of Wiz_SingleEntryUnzip "ret $0x18" (one and six 4-byte arguments).
#   unzip32/tests/check-exports.sh [DIST_FOLDER]   (default: dist)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=${1:-$root/dist}
status=0
fail() { echo "check-exports: $*" >&2; status=1; }

# Export names, one a line.
export_names() {  # objdump dll
    "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p'
}

# Every return instruction of an entry: its symbol (decorated or not) and the
# parts the compiler moved out of line (NAME.cold), and the entry's address.
entry_returns() {  # dll name
    i686-w64-mingw32-objdump -d --no-show-raw-insn "$1" | awk -v name="$2" '
        /^[0-9a-f]+ <.*>:$/ {
            label = $2; sub(/^</, "", label); sub(/>:$/, "", label)
            inside = label ~ ("^_?" name "(@[0-9]+)?([.]cold([.][0-9]+)?)?$")
            if (inside && label !~ /[.]cold/) print "start " $1
            next
        }
        inside && /\tret/ { sub(/^[^\t]*\t/, ""); gsub(/[[:space:]]+/, " "); print "ret " $0 }'
}

check_dll() {  # dll objdump bits
    local dll=$1 objdump=$2 bits=$3
    [[ -f $dll ]] || { fail "$dll is missing"; return; }
    local names
    names=$(export_names "$objdump" "$dll" | sort | tr '\n' ' ')
    [[ $names == "UzpVersion2 Wiz_SingleEntryUnzip " ]] ||
        fail "$dll exports [${names% }], not exactly UzpVersion2 and Wiz_SingleEntryUnzip undecorated"
    [[ $bits == 32 ]] || return 0

    local base rvas
    base=$("$objdump" -p "$dll" | awk '/^ImageBase/ { print $2 }')
    rvas=$("$objdump" -p "$dll" | sed -n 's/.*+base\[ *[0-9]*\] *\([0-9a-fA-F]*\) Export RVA.*/\1/p')
    local entry pops
    for entry in "UzpVersion2 0x4" "Wiz_SingleEntryUnzip 0x18"; do
        read -r name pops <<<"$entry"
        local found start="" returns=0 line
        found=$(entry_returns "$dll" "$name")
        while read -r kind rest; do
            case $kind in
            start) start=$rest ;;
            ret)
                returns=$((returns + 1))
                [[ $rest == "ret \$$pops" ]] || fail "$dll: $name returns with \"$rest\", not \"ret \$$pops\""
                ;;
            esac
        done <<<"$found"
        [[ -n $start ]] || { fail "$dll: no code found for $name (no symbols?)"; continue; }
        ((returns > 0)) || fail "$dll: $name has no return to check"
        # The code checked is the code exported.
        local exported=no rva
        for rva in $rvas; do
            (( 0x$base + 0x$rva == 0x$start )) && exported=yes
        done
        [[ $exported == yes ]] || fail "$dll: $name at $start is not an exported address"
    done
}

check_dll "$dist/win64/unzip32.dll" x86_64-w64-mingw32-objdump 64
check_dll "$dist/win32/unzip32.dll" i686-w64-mingw32-objdump 32
[[ $status == 0 ]] && echo "check-exports: both unzip32.dll export UzpVersion2 and Wiz_SingleEntryUnzip; the 32-bit entries pop 4 and 24 bytes"
exit $status
