"""Helpers for tests that run the program in a real X window and drive it
with key events sent by xdotool from outside the program."""

import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

# The program's presentation log (QUILLON_PRESENT_LOG): one line a present, the ticks run so far third.
PRESENT_HEADER = "present_us,period_us,ticks,pacing,audio_underrun_frames"
PRESENT_LINE = re.compile(r"^\d+,\d+,(\d+),\w+,\d+$")


def needs_display(*tools):
    """Skips a test class where there is no X display or a tool is missing."""
    def decorate(cls):
        cls = unittest.skipUnless(all(shutil.which(t) for t in tools), " and ".join(tools) + " are needed")(cls)
        return unittest.skipUnless(os.environ.get("DISPLAY"), "no X display")(cls)
    return decorate


class FolderTest(unittest.TestCase):
    """A test with a fresh folder of its own (settings, screenshots, images)."""
    folder_prefix = "quillon-window-"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class WindowProgram:
    """One run of the program in a window, with its settings in its own folder."""
    find_timeout = 120  # seconds for the window to appear: only a guard, a loaded machine starts slowly
    settle = 0.0  # seconds to wait once it is focused
    key_pause = 0.0  # seconds to wait after each key event

    def __init__(self, program, folder, arguments, env=None, report_ticks=False):
        """With report_ticks the program reports its ticks, and the test waits on them (wait_for_tick)
        rather than on the clock: a loaded machine runs the program slower than real time."""
        self.folder = folder
        environment = dict(os.environ, QUILLON_CONFIG=os.path.join(folder, "settings.ini"), QUILLON_VSYNC="0",
                           SDL_AUDIODRIVER="dummy")
        if report_ticks:
            environment["QUILLON_PRESENT_LOG"] = "1"
        environment.update(env or {})
        self.process = subprocess.Popen([program, *arguments], cwd=folder, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.window = None
        self.ticks = 0
        self._readers = []
        if report_ticks:
            self._changed = threading.Condition()
            self._out, self._err, self._ended = [], [], False
            self._readers = [threading.Thread(target=self._read_out, daemon=True),
                             threading.Thread(target=self._read_err, daemon=True)]
            for reader in self._readers:
                reader.start()

    def _read_out(self):
        self._out.append(self.process.stdout.read())

    def _read_err(self):
        for line in self.process.stderr:
            present = PRESENT_LINE.match(line)
            with self._changed:
                if present:
                    self.ticks = int(present.group(1))
                elif line.strip() != PRESENT_HEADER:
                    self._err.append(line)
                self._changed.notify_all()
        with self._changed:
            self._ended = True
            self._changed.notify_all()

    def wait_for_tick(self, tick):
        """Waits until the program has presented a picture after `tick` ticks; returns the ticks then."""
        with self._changed:
            while self.ticks < tick:
                if self._ended:
                    raise AssertionError(f"the program ended after {self.ticks} ticks, before {tick}: "
                                         + "".join(self._err))
                self._changed.wait()
            return self.ticks

    def stopped(self):
        """The program held still (SIGSTOP) for a look at its window; resumes when the block ends."""
        program = self

        class Stopped:
            def __enter__(self):
                program.process.send_signal(signal.SIGSTOP)
                os.waitpid(program.process.pid, os.WUNTRACED)

            def __exit__(self, *_):
                program.process.send_signal(signal.SIGCONT)

        return Stopped()

    def find_window(self, focus=True):
        deadline = time.time() + self.find_timeout
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--name", "Quillon"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                self.window = found[-1]
                # No window manager runs here: give the window the keyboard ourselves.
                if focus:
                    subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)
                if self.settle:
                    time.sleep(self.settle)
                return self.window
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise AssertionError("no window appeared: " + self.finish()[1])

    def key(self, *keys, action="key"):
        subprocess.run(["xdotool", action, "--window", self.window, *keys], check=True)
        if self.key_pause:
            time.sleep(self.key_pause)

    def finish(self, timeout=60):
        if not self._readers:
            return self.process.communicate(timeout=timeout)
        # A run that reports its ticks ends at its tick limit, however slowly the machine runs it; CTest's
        # timeout guards against a hang.
        self.process.wait()
        for reader in self._readers:
            reader.join()
        self.process.stdout.close()
        self.process.stderr.close()
        return "".join(self._out), "".join(self._err)


def decode_png(path):
    """Width, height and RGB rows of an 8-bit RGB PNG."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def grab_window(window):
    """The window's picture as the X server holds it, from xwd, as RGB rows."""
    data = subprocess.run(["xwd", "-silent", "-id", window], check=True, capture_output=True).stdout
    header = struct.unpack(">25I", data[:100])
    header_size, width, height, bits, bpl, ncolors = header[0], header[4], header[5], header[11], header[12], header[19]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    byte_order = header[7]
    assert bits == 32, bits
    pixels = data[header_size + ncolors * 12:]
    fmt = "<I" if byte_order == 0 else ">I"
    shift = lambda mask: (mask & -mask).bit_length() - 1
    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = bytearray()
        for x in range(width):
            (v,) = struct.unpack_from(fmt, pixels, y * bpl + x * 4)
            line += bytes(((v >> rs) & 255, (v >> gs) & 255, (v >> bs) & 255))
        rows.append(bytes(line))
    return width, height, rows
