#!/usr/bin/env bash
# Builds the 32-bit kelvatry.exe (cmake --workflow --preset windows) and checks
# it without running it: at most 65,536 bytes, a PE32 i386 GUI program that
# imports system DLLs only, never MinGW's run-time DLLs, and no maths function
# (the engine computes its own). Prints its size report and its imports.
# Installs MinGW when missing. Usage: tests/windows/check_exe.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--no-build" ]; then
  scripts/install-deps g++-mingw-w64-i686
  cmake --workflow --preset windows >/dev/null
fi
exe=build/win32/app/kelvatry.exe
objdump=i686-w64-mingw32-objdump
headers=$("$objdump" -f -p "$exe")
limit=65536

fail() { echo "FAIL: $exe: $*" >&2; exit 1; }
python3 cmake/size_report.py "$exe" "$exe.map"
size=$(stat -c %s "$exe")
[ "$size" -le "$limit" ] || fail "$size bytes, more than $limit"
grep -q 'file format pei-i386' <<<"$headers" || fail "not a PE file for i386"
grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" || fail "not PE32"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI program"

# What a plain Windows installation carries.
allowed='^(kernel32|user32|gdi32|advapi32|ole32|winmm|dsound|msvcrt)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$imports" ] || fail "no imports found"
while read -r dll; do
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
  [[ $lower =~ $allowed ]] || fail "imports $dll, which is not a system DLL"
done <<<"$imports"

# Imported functions: the lines after each DLL's "Member-Name" heading.
functions=$(awk '/Member-Name/ {inside = 1; next} /^[[:space:]]*$/ {inside = 0} inside {print $NF}' <<<"$headers")
[ -n "$functions" ] || fail "no imported functions found"
maths='^_?(CI)?(a?sin|a?cos|a?tan|atan2|sinh|cosh|tanh|exp|exp2|expm1|log|log10|log2|log1p|pow|sqrt|cbrt|hypot|fmod|ldexp|frexp)[fl]?$'
if found=$(grep -E "$maths" <<<"$functions"); then
  fail "imports the maths function(s) $(tr '\n' ' ' <<<"$found")"
fi

echo "ok: $exe is a PE32 i386 GUI program of $size bytes (limit $limit) importing $(tr '\n' ' ' <<<"$imports")and no maths function"
