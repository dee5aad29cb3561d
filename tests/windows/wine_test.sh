#!/usr/bin/env bash
# kelvatry.exe for 64-bit Windows, run under wine64 with the real DirectSound
# and MessageBoxA code paths, Xvfb as the display. Checks:
# - without a sound server: one box saying that no sound device could be
#   opened, with the error code, and exit code 1;
# - with a PulseAudio null sink as the sound device: the credits box, exit
#   code 0 once it is dismissed with Enter, the DirectSound calls in their
#   order and on their threads, the play cursor moving at real-time
#   pace, and what reached the sink being `zul render`'s stream of the same
#   song from its first frame.
#
# Installs what is missing, builds build/win64 and zul (build/release), and
# ends every process it started, whatever happens. Every wait is bounded.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

scripts/install-deps g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 pulseaudio pulseaudio-utils

echo "== kelvatry.exe (64-bit) and zul"
cmake --workflow --preset windows64 >/dev/null
cmake -S . -B build/release -G Ninja >/dev/null
cmake --build build/release --target zul >/dev/null
exe=$root/build/win64/app/kelvatry.exe
zul=$root/build/release/tools/zul/zul

work=$(mktemp -d /tmp/kelvatry-wine.XXXXXX)
# What was played and recorded stays here for a look after a failure.
out=$root/build/win64/wine-test
rm -rf "$out" && mkdir -p "$out"
pids=()
cleanup() {
  set +e
  [ -n "${WINEPREFIX:-}" ] && timeout 10 /usr/lib/wine/wineserver64 -k 2>/dev/null
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# wait_for SECONDS COMMAND...: polls every 0.1 s until COMMAND succeeds.
wait_for() {
  local tenths=$(($1 * 10)); shift
  for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# The sound path gets the priority a desktop gives it, so that a busy machine
# does not starve Wine's mixer or the sink.
audio_nice=(nice -n -10)

echo "== Xvfb and a wine prefix"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR=$work/run HOME=$work/home
# No sound server is ever started behind the test's back.
echo "autospawn = no" >"$work/client.conf"
export PULSE_CLIENTCONFIG=$work/client.conf

export WINEPREFIX=$work/prefix WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"${audio_nice[@]}" timeout 120 /usr/lib/wine/wine64 wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot failed"
timeout 30 /usr/lib/wine/wineserver64 -w || true

# start LOG: runs kelvatry.exe in the background with Wine's traces in LOG:
# the text of every message box (msgbox) and every DirectSound call, among
# them each GetCurrentPosition with the position it returns and the tick
# count (dsound). Sets `program`.
start() {
  WINEDEBUG=-all,trace+msgbox,trace+dsound "${audio_nice[@]}" timeout 90 /usr/lib/wine/wine64 "$exe" 2>"$1" &
  program=$!
  pids+=($program)
}
# wait_for_box LOG: sets `window` to the id of the window titled Kelvatry,
# once the box's text is in LOG.
wait_for_box() {
  window=$(timeout 30 xdotool search --sync --name '^Kelvatry$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] || fail "no window titled Kelvatry within 30 s"
  wait_for 10 grep -q 'msgbox:MSGBOX_OnInit' "$1" || fail "no message box text in $1"
}
# dismiss: Enter on the box; sets `status` to the program's exit code.
dismiss() {
  xdotool key --window "$window" Return 2>/dev/null
  timeout 20 tail --pid="$program" -f /dev/null || fail "kelvatry.exe still running 20 s after Enter"
  status=0
  wait "$program" || status=$?
}
# box_text LOG: the text of the one message box shown.
box_text() {
  [ "$(grep -c 'msgbox:MSGBOX_OnInit' "$1")" -eq 1 ] || fail "not exactly one message box"
  sed -n 's/.*msgbox:MSGBOX_OnInit //p' "$1"
}

echo "== no sound device"
start "$out/no-device.log"
wait_for_box "$out/no-device.log"
dismiss
[ "$status" -eq 1 ] || fail "kelvatry.exe without a sound device exited with $status, not 1"
text=$(box_text "$out/no-device.log")
[[ $text == 'L"The music cannot play because no sound device could be opened.\n\nDirectSoundCreate8 failed with error 0x'*'."' ]] ||
  fail "the box does not say that no sound device could be opened: $text"
echo "ok: exit code 1 after one box: $text"

echo "== a PulseAudio null sink"
cat >"$work/pulse.pa" <<'PA'
load-module module-null-sink sink_name=nul rate=44100
load-module module-native-protocol-unix
set-default-sink nul
PA
"${audio_nice[@]}" pulseaudio -n -F "$work/pulse.pa" --exit-idle-time=-1 --daemonize=no >"$work/pulse.log" 2>&1 &
pids+=($!)
wait_for 10 pactl info || fail "PulseAudio did not start"

play_seconds=6
"$zul" render --frames $((44100 * (play_seconds + 6))) --format raw -o "$out/render.raw" -q

# One run: starts kelvatry.exe while the sink is recorded, waits for the
# credits box, lets the music play, dismisses the box with Enter and checks
# the exit code and the box's text.
play() {
  echo "== playing (attempt $1)"
  "${audio_nice[@]}" parec --device=nul.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    >"$out/sink.raw" &
  local recorder=$!
  pids+=($recorder)
  sleep 2
  start "$out/wine.log"
  wait_for_box "$out/wine.log"
  sleep "$play_seconds"
  dismiss
  [ "$status" -eq 0 ] || fail "kelvatry.exe exited with $status"
  [ "$(box_text "$out/wine.log")" == 'L"Created by\n        Tessamir\n\nGenerators and effects made by\n        Brovalk"' ] ||
    fail "the box does not show the credits"
  echo "ok: the credits box, exit code 0 after Enter"
  python3 tests/windows/check_dsound_calls.py "$out/wine.log" || fail "DirectSound was not used as it should be"
  sleep 0.3
  kill -INT "$recorder"
  timeout 5 tail --pid="$recorder" -f /dev/null || true
}

# The program's own faults fail at once. A recording that the sink garbled
# (Wine's mixer and PulseAudio on a busy machine) gets one more run.
for attempt in 1 2; do
  play "$attempt"
  echo "== what reached the sink"
  if python3 tests/windows/compare_stream.py "$out/render.raw" "$out/sink.raw" "$out/wine.log"; then
    echo "ok: kelvatry.exe under wine64"
    exit 0
  fi
done
fail "what reached the sink is not the song"
