#!/usr/bin/env bash
# The same song renders to the same bytes on every build. Compares
# `zul render` of the Linux build (x86-64) with:
# - zul.exe for 64-bit Windows under wine64: the embedded song's full loop,
#   the example song's full loop, and random images (4 s each) until every
#   module type has been in at least 100 of them;
# - zul for 32-bit x86 Linux under qemu-i386: the embedded song's first 30 s
#   and 20 random images (4 s each).
# The random images are those of the web tests (tests/web/random_images.cpp):
# checked, and sounding in their first two seconds.
# Installs what is missing and builds build/release (zul, web_test_images),
# build/win64 (zul.exe) and build/i686 (zul). Usage: tests/windows/compare_builds.sh
set -Eeuo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

scripts/install-deps g++-mingw-w64-x86-64 wine64 qemu-user g++-i686-linux-gnu

echo "== zul for Linux (x86-64), 64-bit Windows and 32-bit Linux"
cmake -S . -B build/release -G Ninja >/dev/null
cmake --build build/release --target zul web_test_images -j2 >/dev/null
cmake --workflow --preset windows64 >/dev/null
cmake -S . -B build/i686 -G Ninja --no-warn-unused-cli --toolchain cmake/toolchains/linux-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVATRY_PLAYER=OFF -DKELVATRY_TESTS=OFF -DKELVATRY_BENCH=OFF >/dev/null
cmake --build build/i686 --target zul -j2 >/dev/null
zul=$root/build/release/tools/zul/zul
zul_exe=$root/build/win64/tools/zul/zul.exe
zul_i686=$root/build/i686/tools/zul/zul

work=$(mktemp -d /tmp/kelvatry-compare.XXXXXX)
cleanup() {
  set +e
  trap - ERR
  [ -n "${WINEPREFIX:-}" ] && timeout 10 /usr/lib/wine/wineserver64 -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export WINEPREFIX=$work/prefix WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 120 /usr/lib/wine/wine64 wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot failed"

mkdir "$work/images"
"$root/build/release/tests/web/web_test_images" "$work/images" 100 >/dev/null

# same NAME REFERENCE CANDIDATE: the two renders are the same bytes.
compared=0
same() {
  cmp -s "$2" "$3" || fail "$1: $(cmp "$2" "$3" 2>&1 | head -1)"
  compared=$((compared + 1))
}
# linux ARGS, windows ARGS, i686 ARGS: zul render ARGS of one build, as raw frames.
linux() { "$zul" render "$@" --format raw -q; }
# A render that does not finish fails the check; whether it finishes on one
# thread says whether the threads are to blame.
windows() {
  local status=0
  timeout 600 /usr/lib/wine/wine64 "$zul_exe" render "$@" --format raw -q || status=$?
  [ "$status" -ne 124 ] && return "$status"
  echo "zul.exe render $* did not finish in 600 s; again on one thread:" >&2
  if timeout 600 /usr/lib/wine/wine64 "$zul_exe" render "$@" --format raw -q --force --threads 1; then
    fail "zul.exe render $* stopped on its default threads and finished on one"
  fi
  fail "zul.exe render $* stopped on its default threads and on one"
}
# One thread: Debian's qemu-i386 (7.2) hangs in every thread creation, ours
# or not. Threads do not change the bytes (the threaded render's tests).
i686() { timeout 600 qemu-i386 -L /usr/i686-linux-gnu "$zul_i686" render "$@" --threads 1 --format raw -q; }
# Wine sees the root of the Linux file system as drive Z:.
z() { echo "Z:$1"; }

echo "== 64-bit Windows under wine64"
started=$SECONDS
linux --loops 1 -o "$work/song.raw"
windows --loops 1 -o "$(z "$work/song.win.raw")"
same "the embedded song's loop" "$work/song.raw" "$work/song.win.raw"
echo "ok: the embedded song's full loop ($(($(stat -c %s "$work/song.raw") / 4)) frames)"
example=$root/songs/examples/small-hours.ksong
linux "$example" --loops 1 -o "$work/example.raw"
windows "$(z "$example")" --loops 1 -o "$(z "$work/example.win.raw")"
same "the example song's loop" "$work/example.raw" "$work/example.win.raw"
echo "ok: the example song's full loop ($(($(stat -c %s "$work/example.raw") / 4)) frames)"
images=("$work"/images/valid-*.zul)
for image in "${images[@]}"; do
  linux "$image" --seconds 4 -o "$image.raw"
  windows "$(z "$image")" --seconds 4 -o "$(z "$image.win.raw")"
  same "$(basename "$image")" "$image.raw" "$image.win.raw"
done
echo "ok: ${#images[@]} random images, 4 s each ($((SECONDS - started)) s under wine64)"

echo "== 32-bit Linux under qemu-i386"
started=$SECONDS
linux --seconds 30 -o "$work/song30.raw"
i686 --seconds 30 -o "$work/song30.i686.raw"
same "the embedded song's first 30 s" "$work/song30.raw" "$work/song30.i686.raw"
echo "ok: the embedded song's first 30 s"
for image in "${images[@]:0:20}"; do
  i686 "$image" --seconds 4 -o "$image.i686.raw"
  same "$(basename "$image") (32-bit)" "$image.raw" "$image.i686.raw"
done
echo "ok: 20 random images, 4 s each ($((SECONDS - started)) s under qemu-i386)"
echo "ok: $compared renders identical to the Linux build's"
