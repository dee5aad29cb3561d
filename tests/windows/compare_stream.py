#!/usr/bin/env python3
"""Checks what kelvatry.exe played under Wine.

    compare_stream.py RENDER SINK WINE_LOG

RENDER: `zul render --format raw` of the song (16-bit stereo), longer than the
recording. SINK: the null sink's monitor recorded with parec, same format,
with whatever silence the sink put before the music. DSOUND_LOG: Wine's
trace+dsound log, whose GetCurrentPosition lines give the play cursor and the
tick count.

The recording must begin with the song's first frame. Wine's mixer and the
sink run on different clocks, so the sink may drop or repeat a few frames, or
insert silence, when the mixer is late: the comparison follows such slips
(and counts them) instead of failing on everything after one. Prints the share
of identical samples and the largest difference; fails when either is out of
bounds, when the recording does not start at the song's start, or when the
play cursor did not move at real-time pace (within 2 %).
"""
import argparse
import array
import re
import sys

FRAME_RATE = 44100
RING_BYTES = 353600
LOUD = 100  # a sample this far from zero is music, not a rounding remainder


def samples(path):
    data = array.array("h")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    if sys.byteorder != "little":
        data.byteswap()
    return data


def first_loud_frame(stream):
    for i, x in enumerate(stream):
        if abs(x) > LOUD:
            return i // 2
    return None


def cursor_pace(log_path):
    """Frames the cursor advanced per second of tick count, and the span in ms."""
    pattern = re.compile(r"playpos = (\d+), writepos = -?\d+, buflen=\d+ \(\w+, time=(\d+)\)")
    with open(log_path, errors="replace") as f:
        polls = [(int(m.group(1)), int(m.group(2))) for m in pattern.finditer(f.read())]
    if len(polls) < 2:
        return None, 0
    advanced, previous = 0, polls[0][0]
    for position, _ in polls[1:]:
        advanced += (position - previous) % RING_BYTES  # the ring loops
        previous = position
    span = polls[-1][1] - polls[0][1]
    return (advanced / 4) * 1000 / span if span > 0 else None, span


class Comparison:
    """The recording walked frame by frame against the render."""

    SEARCH = FRAME_RATE // 5  # a slip of up to 0.2 s is followed
    CONFIRM = 16  # frames that must agree exactly after a slip

    def __init__(self, render, sink, tolerance):
        self.render, self.sink, self.tolerance = render, sink, tolerance
        self.frames = self.identical = self.largest = 0
        self.slips = self.silent_frames = self.lost_frames = 0

    def same(self, s, r):
        return 0 <= r and 2 * r + 1 < len(self.render) and \
            self.sink[2 * s] == self.render[2 * r] and self.sink[2 * s + 1] == self.render[2 * r + 1]

    def agrees(self, s, r):
        return all(self.same(s + i, r + i) for i in range(self.CONFIRM))

    def resync(self, s, r):
        """The render frame that sink frame s continues, or None."""
        for step in range(1, self.SEARCH):
            for candidate in (r + step, r - step):
                if self.same(s, candidate) and self.agrees(s, candidate):
                    return candidate
        return None

    def silent(self, s):
        return self.sink[2 * s] == 0 and self.sink[2 * s + 1] == 0

    def run(self, s, r, end):
        next_search = 0
        while s < end:
            if not self.same(s, r) and s >= next_search and s + self.CONFIRM < end:
                gap = s
                while gap < end and self.silent(gap):
                    gap += 1
                if gap - s >= 8:  # the sink went quiet: the mixer was late
                    self.silent_frames += gap - s
                    s = gap
                    if s >= end:
                        break
                if not self.agrees(s, r):
                    found = self.resync(s, r)
                    if found is None:
                        next_search = s + FRAME_RATE // 100
                    else:
                        self.slips += 1
                        self.lost_frames += abs(found - r)
                        r = found
            if 2 * r + 1 >= len(self.render):
                break
            self.frames += 1
            for c in (0, 1):
                d = abs(self.sink[2 * s + c] - self.render[2 * r + c])
                self.identical += d == 0
                self.largest = max(self.largest, d)
            s, r = s + 1, r + 1
        return r


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("render")
    parser.add_argument("sink")
    parser.add_argument("dsound_log")
    parser.add_argument("--min-identical", type=float, default=0.99)
    parser.add_argument("--max-difference", type=int, default=64)
    parser.add_argument("--min-seconds", type=float, default=3.0)
    args = parser.parse_args()

    problems = []
    rate, span = cursor_pace(args.dsound_log)
    if rate is None:
        problems.append("no play-cursor polls in the DirectSound log")
    else:
        print(f"play cursor: {rate:.0f} frames/s over {span / 1000:.1f} s ({rate / FRAME_RATE:.4f} x real time)")
        if abs(rate / FRAME_RATE - 1) > 0.02:
            problems.append(f"play cursor at {rate:.0f} frames/s, not {FRAME_RATE}")

    render, sink = samples(args.render), samples(args.sink)
    render_start, sink_start = first_loud_frame(render), first_loud_frame(sink)
    if render_start is None or sink_start is None or sink_start < render_start:
        problems.append("no music in the recording")
    else:
        start = sink_start - render_start
        end = max(i for i in range(len(sink)) if sink[i] != 0) // 2 + 1
        walk = Comparison(render, sink, args.max_difference)
        if not walk.agrees(start + render_start, render_start):
            problems.append("the recording does not begin with the song's first frames")
        last = walk.run(start, 0, end)
        samples_compared = 2 * walk.frames
        share = walk.identical / samples_compared if samples_compared else 0
        seconds = walk.frames / FRAME_RATE
        print(f"sink: {start} frames of silence, then {seconds:.2f} s (song frames 0 to {last}) compared with"
              f" zul render: {100 * share:.4f} % of samples identical, largest difference {walk.largest}")
        print(f"sink against the mixer's clock: {walk.slips} slips ({walk.lost_frames} frames skipped or repeated),"
              f" {walk.silent_frames} frames of inserted silence")
        if seconds < args.min_seconds:
            problems.append(f"only {seconds:.2f} s of music recorded")
        if share < args.min_identical or walk.largest > args.max_difference:
            problems.append("the recording differs from the render")
        if 2 * last + 1 >= len(render):
            problems.append("the render is shorter than the recording: compare a longer render")

    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
