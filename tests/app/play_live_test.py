#!/usr/bin/env python3
"""zul play on a terminal (a pseudo-terminal here), with SDL's disk driver as
the sound device: --watch takes a saved edit at a row start, survives a
broken save and a FIFO in the song's place, and watches sound files; the
keys move, pause, mute (whatever muted) and stop; the status line shows it.
What the device played is compared with zul render byte for byte.
Usage: play_live_test.py ZUL SONG_SOURCE"""
import os
import pty
import select
import struct
import subprocess
import sys
import tempfile
import time
import wave

ZUL, SOURCE = sys.argv[1], sys.argv[2]
ROW_BYTES = 4562 * 4
BLOCK_BYTES = 884 * 4
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


class Player:
    """zul play with a terminal on its input and error output."""

    def __init__(self, args, stream, block_milliseconds=4):
        env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=stream,
                   SDL_DISKAUDIODELAY=str(block_milliseconds))
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(ZUL, [ZUL, "play"] + args, env)
        self.text = ""

    def read_until(self, wanted, seconds=10):
        """Reads the terminal until `wanted` shows (after what was read so far)."""
        start = len(self.text)
        deadline = time.time() + seconds
        while time.time() < deadline:
            if wanted in self.text[start:]:
                return True
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.text += os.read(self.fd, 65536).decode(errors="replace")
                except OSError:
                    break
        return wanted in self.text[start:]

    def last_status(self):
        return self.text.replace("\n", "\r").split("\r")[-1]

    def press(self, keys):
        os.write(self.fd, keys)

    def wait(self, seconds=5):
        deadline = time.time() + seconds
        while time.time() < deadline:
            self.read_until("\0", 0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1
        os.kill(self.pid, 9)
        return None


def render(song, *options):
    return subprocess.run([ZUL, "render", song, "-q", "--format", "raw", "-o", "-"] + list(options),
                          check=True, capture_output=True).stdout


def stream_bytes(path, more_than):
    deadline = time.time() + 10
    while time.time() < deadline and (not os.path.exists(path) or os.path.getsize(path) <= more_than):
        time.sleep(0.01)
    return os.path.getsize(path)


def follows_from_a_row_start(stream, song, at_least):
    """The row r from which the rest of `stream`, after block `at_least`, is
    `song` played from row r's start (to its end or the stream's)."""
    for r in range(len(song) // ROW_BYTES):
        head = song[r * ROW_BYTES:r * ROW_BYTES + 8 * BLOCK_BYTES]
        at = stream.find(head, at_least)
        if at >= 0:
            length = min(len(stream) - at, len(song) - r * ROW_BYTES)
            if stream[at:at + length] == song[r * ROW_BYTES:r * ROW_BYTES + length]:
                return r, at
    return None, None


with tempfile.TemporaryDirectory() as folder:
    song = os.path.join(folder, "song.ksong")
    stream = os.path.join(folder, "stream.raw")
    text = open(SOURCE).read()
    open(song, "w").write(text)

    # --watch: an edit is played from a row start; a broken save keeps the song playing.
    player = Player([song, "--watch", "--from", "1"], stream)
    check(player.read_until(" pos 1 row "), "a status line with position 1")
    check(player.read_until(" 0:melody 1:chords "), "tracks by name")
    edited = text.replace("gain 0.5 pan 0.3", "gain 0.2 pan 0.7")
    time.sleep(0.05)  # a new modification time, even on coarse clocks
    open(song, "w").write(edited)
    check(player.read_until("built again, playing on"), "the edit is built")
    before_break = stream_bytes(stream, 0)
    stream_bytes(stream, before_break + 150 * BLOCK_BYTES)
    open(song, "w").write(edited.replace("route lead -> echo", "route lead -> nowhere"))
    check(player.read_until(song + ":"), "the broken save's error names the file")
    check(":1: " in player.text or "nowhere" in player.text, "the error says what is wrong")
    # A FIFO in the song's place is refused at once, without waiting for a writer.
    os.mkfifo(song + ".fifo")
    os.rename(song + ".fifo", song)
    check(player.read_until(song + ": is a FIFO, not a regular file"), "a FIFO in the song's place is refused")
    stream_bytes(stream, os.path.getsize(stream) + 50 * BLOCK_BYTES)
    player.press(b"q")
    check(player.wait() == 0, "q stops with exit status 0")
    heard = open(stream, "rb").read()
    heard = heard[:len(heard) // BLOCK_BYTES * BLOCK_BYTES]
    edited_song = os.path.join(folder, "edited.ksong")
    open(edited_song, "w").write(edited)
    original_song = os.path.join(folder, "original.ksong")
    open(original_song, "w").write(text)
    original, new = render(original_song, "--loops", "8"), render(edited_song, "--loops", "8")
    first = heard.find(original[16 * ROW_BYTES:16 * ROW_BYTES + 8 * BLOCK_BYTES])
    # After the silence SDL may write before the device starts (a few blocks).
    check(first >= 0 and heard[:first] == bytes(first), "the song from position 1 at first (at byte %d)" % first)
    row, at = follows_from_a_row_start(heard, new, first + BLOCK_BYTES)
    check(row is not None, "after the save, the edited song from a row start to the end")
    print("watch: the edit took over at byte", at, "from row", row, "of", len(heard), "bytes heard")

    # The right arrow: the next order position, from its start, before the
    # hundred blocks rendered ahead have played (the device at real-time pace).
    os.remove(stream)
    player = Player([original_song], stream, 20)
    check(player.read_until(" pos 0 row "), "a status line at position 0")
    pressed = stream_bytes(stream, 110 * BLOCK_BYTES)
    player.press(b"\x1b[C")
    check(player.read_until(" pos 1 row 0"), "the right arrow moves to position 1")
    stream_bytes(stream, pressed + 110 * BLOCK_BYTES)
    player.press(b"\r")
    check(player.wait() == 0, "Enter stops with exit status 0")
    heard = open(stream, "rb").read()
    heard = heard[:len(heard) // BLOCK_BYTES * BLOCK_BYTES]
    row, at = follows_from_a_row_start(heard, original, pressed)
    check(row is not None and row % 16 == 0, "after the arrow, the song from the start of a position")
    check(at is not None and at < pressed + 100 * BLOCK_BYTES, "the blocks rendered ahead are written again")

    # A track's key toggles its module whatever muted it: --mute shows, and the
    # key unmutes it. A digit mutes its track, space pauses (the device plays
    # silence) and resumes, q stops.
    os.remove(stream)
    player = Player([original_song, "--mute", "lead"], stream)
    check(player.read_until(" 0:[melody] 1:chords "), "--mute shows in the status line")
    player.press(b"0")
    check(player.read_until(" 0:melody 1:chords "), "0 unmutes the module --mute muted")
    player.press(b"1")
    check(player.read_until(" 1:[chords] "), "1 mutes track 1")
    player.press(b" ")
    check(player.read_until("paused "), "space pauses")
    paused_from = stream_bytes(stream, 0)
    stream_bytes(stream, paused_from + 60 * BLOCK_BYTES)
    player.press(b" ")
    time.sleep(0.3)
    check(player.read_until(" dBFS") and not player.last_status().startswith("paused"), "space resumes")
    player.press(b"1q")
    check(player.wait() == 0, "q stops with exit status 0")
    heard = open(stream, "rb").read()
    check(bytes(40 * BLOCK_BYTES) in heard[paused_from:], "silence while paused")

    # --watch watches the sound files the song names too.
    sound = os.path.join(folder, "hit.wav")

    def write_sound(level):
        with wave.open(sound, "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(44100)
            out.writeframes(struct.pack("<4h", level, level, level, level))

    write_sound(1000)
    sampled = os.path.join(folder, "sampled.ksong")
    open(sampled, "w").write(text.replace("volume 30000\n", "volume 30000\nmodule drums Sampler\n  sample 1 \"hit.wav\"\n", 1))
    os.remove(stream)
    player = Player([sampled, "--watch"], stream)
    check(player.read_until(" pos 0 row "), "a status line for the song with a sample line")
    time.sleep(0.05)
    write_sound(2000)
    check(player.read_until("built again, playing on"), "a saved sound file is read again")
    player.press(b"q")
    check(player.wait() == 0, "q stops with exit status 0")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
