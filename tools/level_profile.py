#!/usr/bin/env python3
"""Level profile of a song, order position by order position.

    zul render --loops 2 -q --format raw -o - | tools/level_profile.py --guide docs/listening.md
    tools/level_profile.py song.wav --png profile.png

Reads `zul render` output: 16-bit stereo at 44,100 Hz, raw on standard input
(or a raw file) or a WAV file. The first loop is profiled: the RMS in dBFS of
each order position (16 rows) with its step from the one before and its peak,
the averages of aligned groups of 8 positions from position 16 to 199 (the
mean of their dBFS), and the figures the song's level goals name, each marked
held or NOT HELD. Given more than one loop it measures the step at the real
loop point (the last frame of the loop to the first of the next, which starts
with the song's state of that moment); given one, it uses the song's first
frame instead and says so.

--tempo and --positions give the loop's length (the embedded song's are the
defaults). --guide names the listener's guide: a jump of more than 6 dB
between neighbouring positions is allowed where a section of its table starts
whose row says "drop" or "entry". --png draws the profile: a bar per position
(-42 to 0 dBFS, a line every 6 dB), the 8-position averages in orange and the
guide's section starts as blue lines.

Levels are those of `zul render`: dBFS against 32768, RMS over both channels;
silence is a stretch of 10 ms steps with no sample at -60 dBFS or above.
Exit status 0 when every goal holds, 1 when one does not.
"""
import argparse
import array
import math
import operator
import re
import struct
import sys
import zlib

SAMPLE_RATE = 44100
FULL_SCALE = 32768.0
CLAMP = 32760  # the output stage saturates here
ROWS_PER_POSITION = 16
SILENT_SAMPLE = 32  # the largest sample below -60 dBFS
SILENCE_STEP = 441  # frames: 10 ms


def dbfs(level):
    return 20.0 * math.log10(level / FULL_SCALE) if level > 0 else -math.inf


def read_samples(path):
    """Interleaved 16-bit stereo samples of a raw stream or a WAV file."""
    data = sys.stdin.buffer.read() if path == "-" else open(path, "rb").read()
    if data[:4] == b"RIFF" and data[8:12] == b"WAVE":
        data = wav_frames(data)
    samples = array.array("h")
    samples.frombytes(data[: len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def wav_frames(data):
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        kind, size = data[pos : pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8 : pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif kind == b"data":
            if not fmt or fmt[0] != 1 or fmt[1] != 2 or fmt[2] != SAMPLE_RATE or fmt[5] != 16:
                sys.exit("level_profile: the WAV file is not 16-bit stereo PCM at 44,100 Hz")
            return body
        pos += 8 + size + (size & 1)
    sys.exit("level_profile: the WAV file has no data chunk")


def squares_and_peak(part):
    return sum(map(operator.mul, part, part)), max(max(part), -min(part))


def guide_sections(path):
    """(first position, row text in lower case) of every row of the guide's table."""
    sections = []
    for line in open(path, encoding="utf-8"):
        if not line.lstrip().startswith("|"):
            continue
        first = line.strip().strip("|").split("|")[0].strip()
        match = re.match(r"^(\d+)\s*(?:[-\u2013]\s*\d+)?$", first)
        if match:
            sections.append((int(match.group(1)), line.lower()))
    return sections


def longest_flat_stretch(levels):
    """Longest run of consecutive positions (across the loop point too) whose
    levels all lie within 1 dB of the run's own mean: (length, first)."""
    n = len(levels)
    best = (0, 0)
    for first in range(n):
        total, low, high = 0.0, math.inf, -math.inf
        for length in range(1, n + 1):
            x = levels[(first + length - 1) % n]
            total += x
            low, high = min(low, x), max(high, x)
            mean = total / length
            if high - mean <= 1.0 and mean - low <= 1.0 and length > best[0]:
                best = (length, first)
    return best


def longest_silence(samples, frames):
    """Longest silence in seconds, a run across the loop point counting as one."""
    steps = []
    for begin in range(0, frames * 2, SILENCE_STEP * 2):
        part = samples[begin : min(begin + SILENCE_STEP * 2, frames * 2)]
        steps.append(max(part) <= SILENT_SAMPLE and -min(part) <= SILENT_SAMPLE)
    run = best = 0
    for silent in steps + steps:
        run = run + 1 if silent else 0
        best = max(best, run)
    return min(best, len(steps)) * SILENCE_STEP / SAMPLE_RATE


def largest_step(samples, frames):
    """Largest difference between neighbouring frames of one channel within the loop."""
    return max(map(abs, map(operator.sub, samples[: frames * 2 - 2], samples[2 : frames * 2])))


def timestamp(frames):
    tenths = round(frames * 10 / SAMPLE_RATE)
    return "%d:%02d.%d" % (tenths // 600, tenths // 10 % 60, tenths % 10)


# --- plot -------------------------------------------------------------------

DIGITS = {  # 3x5 figures for the axis
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001001001001", "8": "111101111101111",
    "9": "111101111001111", "-": "000000111000000",
}


def write_png(path, levels, groups, starts):
    bar, floor, scale = 4, -42, 8  # pixels a position, dBFS at the bottom, pixels a dB
    left, top = 24, 8
    width, height = left + bar * len(levels) + 8, top - floor * scale + 8
    pixels = [bytearray(b"\xff" * 3 * width) for _ in range(height)]

    def y_of(db):
        return top + int(round(-max(db, floor) * scale))

    def put(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            pixels[y][3 * x : 3 * x + 3] = bytes(colour)

    for db in range(0, floor - 1, -6):
        for x in range(left, width - 8):
            put(x, y_of(db), (215, 215, 215))
        for k, ch in enumerate(str(db)):
            for i, on in enumerate(DIGITS[ch]):
                if on == "1":
                    put(left - 18 + 4 * k + i % 3, y_of(db) - 2 + i // 3, (0, 0, 0))
    for p, db in enumerate(levels):
        for x in range(left + bar * p, left + bar * p + bar - 1):
            for y in range(y_of(db), y_of(floor)):
                put(x, y, (90, 90, 90))
    for p in starts:
        for y in range(top, y_of(floor)):
            put(left + bar * p - 1, y, (60, 110, 230))
    for first, db in groups:
        for x in range(left + bar * first, left + bar * (first + 8)):
            for dy in (-1, 0, 1):
                put(x, y_of(db) + dy, (240, 140, 20))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(row) for row in pixels)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


# --- profile ----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input", nargs="?", default="-", help="WAV or raw file; - or nothing: standard input")
    parser.add_argument("--tempo", type=int, default=580, help="rows a minute (default 580)")
    parser.add_argument("--positions", type=int, default=207, help="order positions in a loop (default 207)")
    parser.add_argument("--guide", help="the listener's guide (a markdown table)")
    parser.add_argument("--png", help="write a plot of the profile to this file")
    args = parser.parse_args()

    n = args.positions
    position_frames = ROWS_PER_POSITION * (SAMPLE_RATE * 60 // args.tempo)
    frames = position_frames * n
    samples = read_samples(args.input)
    if len(samples) < frames * 2:
        sys.exit("level_profile: %d frames, a loop has %d" % (len(samples) // 2, frames))
    two_loops = len(samples) >= (frames + position_frames) * 2

    stats = [squares_and_peak(samples[p * position_frames * 2 : (p + 1) * position_frames * 2]) for p in range(n)]
    levels = [dbfs(math.sqrt(squares / (position_frames * 2))) for squares, _ in stats]
    groups = [(first, sum(levels[first : first + 8]) / 8) for first in range(16, min(n, 200) - 7, 8)]
    sections = guide_sections(args.guide) if args.guide else []
    named = {first for first, text in sections if re.search(r"\b(drop|entry)\b", text)}

    print("pos  time    RMS dBFS  step   peak")
    for p, db in enumerate(levels):
        step = "" if p == 0 else "%+5.1f" % (db - levels[p - 1])
        print("%3d  %s  %6.1f  %5s  %5.1f  %s" % (p, timestamp(p * position_frames), db, step, dbfs(stats[p][1]),
                                                 "#" * max(0, int(db + 42))))
    print("\n8-position averages (the mean of their dBFS):")
    for first, db in groups:
        print("  %3d-%3d  %6.1f" % (first, first + 7, db))

    held = []

    def goal(ok, text):
        held.append(ok)
        print("  %-9s %s" % ("held" if ok else "NOT HELD", text))

    loop = samples[: frames * 2]
    peak = max(p for _, p in stats)
    clipped = loop.count(CLAMP) + loop.count(-CLAMP) if peak >= CLAMP else 0
    loop_rms = dbfs(math.sqrt(sum(s for s, _ in stats) / (frames * 2)))
    silence = longest_silence(samples, frames)
    averages = [db for _, db in groups]
    mean = sum(averages) / len(averages)
    deviation = math.sqrt(sum((x - mean) ** 2 for x in averages) / len(averages))
    flat_length, flat_first = longest_flat_stretch(levels)
    loudest, loudest_first = max((sum(levels[p : p + 8]) / 8, p) for p in range(n - 7))
    ordered = sorted(levels)
    median = ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2
    second_half = (n + 1) // 2

    after = samples[frames * 2 : frames * 2 + 2] if two_loops else samples[0:2]
    seam = max(abs(after[0] - samples[frames * 2 - 2]), abs(after[1] - samples[frames * 2 - 1]))
    elsewhere = largest_step(samples, frames)
    if two_loops:
        squares, _ = squares_and_peak(samples[frames * 2 : (frames + position_frames) * 2])
        next_level = dbfs(math.sqrt(squares / (position_frames * 2)))
    else:
        next_level = levels[0]
    jumps = [(p, levels[p] - levels[p - 1]) for p in range(1, n)] + [(n, next_level - levels[-1])]
    big = [(p, d) for p, d in jumps if abs(d) > 6.0]
    unnamed = [p % n for p, _ in big if p % n not in named]

    print("\nLevels of one loop (%s, %d frames):" % (timestamp(frames), frames))
    goal(dbfs(peak) <= -0.3, "peak %.2f dBFS (at most -0.3); %d samples at the clamp" % (dbfs(peak), clipped))
    goal(-20.0 <= loop_rms <= -12.0, "RMS %.2f dBFS (-20 to -12)" % loop_rms)
    goal(silence <= 2.0, "longest silence %.2f s (at most 2)" % silence)
    print("\nDynamics:")
    goal(max(averages) - min(averages) >= 8.0, "8-position averages of 16-199 spread %.2f dB, %.1f to %.1f (at least 8)"
         % (max(averages) - min(averages), min(averages), max(averages)))
    goal(deviation >= 2.0, "their standard deviation %.2f dB (at least 2)" % deviation)
    goal(flat_length <= 24, "longest stretch within 1 dB of its own mean: %d positions from %d (at most 24)"
         % (flat_length, flat_first))
    goal(loudest_first >= second_half, "loudest 8 positions %d-%d, %.2f dBFS, in the second half (from %d)"
         % (loudest_first, loudest_first + 7, loudest, second_half))
    goal(loudest - median >= 3.0, "they stand %.2f dB above the median position, %.2f dBFS (at least 3)"
         % (loudest - median, median))
    listed = ", ".join("%d->%d %+.1f" % (p - 1, p % n, d) for p, d in big) or "none"
    if big and not args.guide:
        listed += " (no --guide names them)"
    elif big:
        listed += " (the guide names %s)" % ("each a drop or an entry" if not unnamed else
                                             "no drop or entry at " + ", ".join(map(str, unnamed)))
    goal(not big or (args.guide and not unnamed), "jumps of more than 6 dB between neighbours: " + listed)
    print("\nLoop point:")
    goal(seam <= elsewhere, "step from the last frame to the %s: %d; the largest step within the loop: %d"
         % ("next loop's first" if two_loops else "song's first (one loop given)", seam, elsewhere))
    print("  position %d to position 0%s: %.1f to %.1f dBFS"
          % (n - 1, " of the next loop" if two_loops else "", levels[-1], next_level))

    if args.png:
        write_png(args.png, levels, groups, sorted({first for first, _ in sections if 0 < first < n}))
    return 0 if all(held) else 1


if __name__ == "__main__":
    sys.exit(main())
