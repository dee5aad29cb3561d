#!/usr/bin/env python3
"""Checks the DirectSound calls kelvatry.exe made, from Wine's trace+dsound log.

    check_dsound_calls.py WINE_LOG

The order: DirectSoundCreate8; SetCooperativeLevel with DSSCL_PRIORITY; the
primary buffer (DSBCAPS_PRIMARYBUFFER) and SetFormat with 16-bit stereo PCM at
44100 Hz; the looping ring buffer with flags 0x18320; the 100 blocks of the
ring locked and unlocked in turn; SetCurrentPosition(0) and Play with
DSBPLAY_LOOPING; then, on the feeder thread only, play-cursor polls about
every 5 ms and each block behind the cursor locked and unlocked in ring order;
at the end, on the main thread, Stop and the ring buffer, the primary buffer
and the device released in that order.
"""
import re
import statistics
import sys

BLOCK_BYTES = 884 * 4
BLOCKS = 100
CALLS = {
    "DirectSoundCreate8": "create",
    "IDirectSound8Impl_SetCooperativeLevel": "cooperate",
    "IDirectSound8Impl_CreateSoundBuffer": "buffer",
    "PrimaryBufferImpl_SetFormat": "format",
    "IDirectSoundBufferImpl_Lock": "lock",
    "IDirectSoundBufferImpl_Unlock": "unlock",
    "IDirectSoundBufferImpl_SetCurrentPosition": "position",
    "IDirectSoundBufferImpl_Play": "play",
    "IDirectSoundBufferImpl_GetCurrentPosition": "cursor",
    "IDirectSoundBufferImpl_Stop": "stop",
    "IDirectSoundBufferImpl_Release": "release-ring",
    "PrimaryBufferImpl_Release": "release-primary",
    "IDirectSound8Impl_Release": "release-device",
}
LINE = re.compile(r"^([0-9a-f]{4}):trace:dsound:(\w+) (.*)$")


def main():
    with open(sys.argv[1], errors="replace") as f:
        lines = [m.groups() for m in map(LINE.match, f) if m]
    calls = [(thread, CALLS[name], text) for thread, name, text in lines if name in CALLS and text.startswith("(")]
    problems = []

    def expect(condition, what):
        if not condition:
            problems.append(what)

    names = [name for _, name, _ in calls]
    expect(names[:5] == ["create", "cooperate", "buffer", "format", "buffer"],
           f"device set-up in another order: {names[:5]}")
    expect("DSSCL_PRIORITY" in calls[1][2], "cooperative level is not DSSCL_PRIORITY")
    caps = [text for _, name, text in lines if name == "_dump_DSBCAPS"]
    expect(caps[:1] == ["DSBCAPS_PRIMARYBUFFER )"], f"primary buffer flags: {caps[:1]}")
    expect(caps[1:2] == ["DSBCAPS_CTRLFREQUENCY DSBCAPS_CTRLPOSITIONNOTIFY DSBCAPS_CTRLFX DSBCAPS_GLOBALFOCUS "
                         "DSBCAPS_GETCURRENTPOSITION2 )"], f"ring buffer flags: {caps[1:2]}")
    expect(any("formattag=0x0001,chans=2,samplerate=44100,bytespersec=176400,blockalign=4,bitspersamp=16,cbSize=0"
               in text for _, name, text in lines if name == "primarybuffer_SetFormat"), "primary buffer format")

    main_thread = calls[0][0]
    prefill = names[5:5 + 2 * BLOCKS]
    expect(prefill == ["lock", "unlock"] * BLOCKS, "the pre-fill is not 100 blocks locked and unlocked")
    start = 5 + 2 * BLOCKS
    expect(names[start:start + 2] == ["position", "play"], f"after the pre-fill: {names[start:start + 2]}")
    if names[start:start + 2] == ["position", "play"]:
        expect(calls[start][2].endswith(",0)"), "SetCurrentPosition not to 0")
        expect(calls[start + 1][2].endswith(",00000001)"), "Play without DSBPLAY_LOOPING")
    expect(names[-4:] == ["stop", "release-ring", "release-primary", "release-device"],
           f"the end is not Stop and the three releases in order: {names[-4:]}")
    expect(all(thread == main_thread for thread, _, _ in calls[:start + 2] + calls[-4:]),
           "set-up, pre-fill or shut-down off the main thread")

    feeding = calls[start + 2:-4]
    expect(all(name in ("cursor", "lock", "unlock") for _, name, _ in feeding),
           "calls other than cursor polls and block locks while playing")
    expect(all(thread != main_thread for thread, _, _ in feeding), "the main thread touched the buffer while playing")
    locks = [int(text.split(",")[1]) for _, name, text in calls[:-4] if name == "lock"]
    sizes = {int(text.split(",")[2]) for _, name, text in calls if name == "lock"}
    expect(locks == [(i % BLOCKS) * BLOCK_BYTES for i in range(len(locks))], "blocks not locked in ring order")
    expect(sizes == {BLOCK_BYTES}, f"lock sizes {sizes}")
    expect(len(locks) > BLOCKS, "the feeder rendered nothing")

    polls = [int(m.group(1)) for m in (re.search(r"buflen=353600 \(\w+, time=(\d+)\)", text)
                                       for _, name, text in lines if name == "IDirectSoundBufferImpl_GetCurrentPosition")
             if m]
    gaps = [b - a for a, b in zip(polls, polls[1:])]
    poll_ms = statistics.median(gaps) if gaps else 0
    expect(gaps and 4 <= poll_ms <= 15, f"cursor polled every {poll_ms} ms (median)")

    print(f"DirectSound calls in order: set-up, {BLOCKS} blocks pre-filled, Play; the feeder polled the cursor"
          f" {len(polls)} times (median {poll_ms} ms apart) and rendered {len(locks) - BLOCKS} blocks;"
          f" Stop and three releases")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
