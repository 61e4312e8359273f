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


class SmallScreen:
    """A private Xvfb screen of its own size for the block, which the program and xdotool then use: a test of how
    the program fits a small screen (the suite's display is large). Skips the test where Xvfb is missing."""

    def __init__(self, test, width, height):
        self.test, self.size = test, f"{width}x{height}x24"

    def __enter__(self):
        if not shutil.which("Xvfb"):
            self.test.skipTest("Xvfb is needed")
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", self.size, "-nolisten", "tcp",
                                        "+extension", "GLX", "-noreset"], pass_fds=(write,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        # The server writes its number once it is up; the read waits for it however long that takes.
        with os.fdopen(read) as number:
            display = number.readline().strip()
        if not display:
            self.server.kill()
            self.test.skipTest("Xvfb did not start")
        self.saved = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = ":" + display
        return self

    def __exit__(self, *_):
        if self.saved is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved
        self.server.kill()
        self.server.wait()


class FolderTest(unittest.TestCase):
    """A test with a fresh folder of its own (settings, screenshots, images)."""
    folder_prefix = "quillon-window-"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def is_windows_program(program):
    """Whether `program` is the Windows build's, which the scripts start under Wine."""
    return program.lower().endswith(".exe")


class WindowProgram:
    """One run of the program in a window, with its settings in its own folder.

    The program reports every present and the ticks run so far (its presentation log), and the test waits on
    those, never on the clock: a loaded machine runs the program slower than real time, so a wait in seconds comes
    too early. Timeouts in seconds remain only as guards against a hang."""
    find_timeout = 120  # seconds for the window to appear
    guard = 120  # seconds any other wait may take before the test gives up

    def __init__(self, program, folder, arguments, env=None):
        self.folder = folder
        self.windows = is_windows_program(program)
        environment = dict(os.environ, QUILLON_CONFIG=os.path.join(folder, "settings.ini"), QUILLON_VSYNC="0",
                           SDL_AUDIODRIVER="dummy", QUILLON_PRESENT_LOG="1")
        environment.update(env or {})
        self.process = subprocess.Popen([program, *arguments], cwd=folder, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.window = None
        self.ticks = 0
        self.presents = 0
        self.underruns = self.underruns_at_start = 0
        self.started = False  # the window loop has its window and renderer, and logs
        self.log = []  # (microseconds since the log started, microseconds since the previous present, ticks)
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
                    fields = line.strip().split(",")
                    row = tuple(int(v) for v in fields[:3])
                    self.log.append(row)
                    self.ticks = row[2]
                    # Frames of silence the device played because the ring ran dry.
                    self.underruns = int(fields[4])
                    if self.presents == 0:
                        self.underruns_at_start = self.underruns
                    self.presents += 1
                elif line.strip() == PRESENT_HEADER:
                    self.started = True
                else:
                    self._err.append(line)
                self._changed.notify_all()
        with self._changed:
            self._ended = True
            self._changed.notify_all()

    def _wait(self, done, what, may_end=False):
        """Waits until done() holds; False when the program ended first and may_end allows it."""
        deadline = time.monotonic() + self.guard
        with self._changed:
            while not done():
                if self._ended:
                    if may_end:
                        return False
                    raise AssertionError(f"the program ended after {self.ticks} ticks, before {what}: "
                                         + "".join(self._err))
                if not self._changed.wait(timeout=max(0.0, deadline - time.monotonic())):
                    raise AssertionError(f"no {what} within {self.guard} s (a hang)")
            return True

    def wait_for_tick(self, tick, may_end=False):
        """Waits until the program has presented a picture after `tick` ticks; returns the ticks then, or None
        when the program ended first and may_end allows it."""
        if not self._wait(lambda: self.ticks >= tick, f"tick {tick}", may_end):
            return None
        return self.ticks

    def wait_for_error_text(self, text):
        """Waits until the program has written `text` on its error stream."""
        self._wait(lambda: text in "".join(self._err), repr(text))

    def handled(self, may_end=False):
        """Waits until what was sent so far has been handled: events reach the program by its next loop
        iterations, so three presents later they have been drawn, and one tick after that a key press has
        reached the game. False when the program ended first and may_end allows it."""
        presents = self.presents + 3
        if not self._wait(lambda: self.presents >= presents, "presents after the input", may_end):
            return False
        tick = self.ticks + 1
        return self._wait(lambda: self.ticks >= tick, f"tick {tick}", may_end)

    def presented(self):
        """Waits until what was sent so far has been drawn: three presents later. For a window that runs no ticks
        meanwhile (a rebinding holds the game)."""
        presents = self.presents + 3
        self._wait(lambda: self.presents >= presents, "presents after the input")

    def ticks_later(self, ticks):
        """Waits until `ticks` more ticks have run than had when asked."""
        return self.wait_for_tick(self.ticks + ticks)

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

    def search(self):
        """The program's windows, newest last."""
        return subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--name", "Quillon"],
                              capture_output=True, text=True).stdout.split()

    def find_window(self, focus=True, loop=True):
        """The program's window once it shows; with focus, given the keyboard and waited on until it runs. With
        loop, the window loop's own window: the one it opens can be replaced while its renderer starts."""
        if loop:
            self._wait(lambda: self.started, "the window loop's start")
        deadline = time.time() + self.find_timeout
        while time.time() < deadline:
            found = self.search()
            if found:
                self.window = found[-1]
                # No window manager runs here: give the window the keyboard ourselves.
                if focus:
                    subprocess.run(["xdotool", "windowfocus", "--sync", self.window], capture_output=True)
                    self.handled()
                return self.window
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.process.kill()
        raise AssertionError("no window appeared: " + self.finish()[1])

    def key(self, *keys, action="key", may_end=False):
        """Sends keys and waits until the program has handled them (or ended, where may_end allows it)."""
        sent = subprocess.run(["xdotool", action, "--window", self.window, *keys], capture_output=True, text=True)
        if sent.returncode != 0:
            # The window goes with a program that ends.
            if may_end and not self._wait(lambda: False, "the end of the program", may_end):
                return False
            raise AssertionError("xdotool: " + sent.stderr)
        return self.handled(may_end)

    def send(self, *keys):
        """Sends keys without waiting for them to reach the game (see presented())."""
        subprocess.run(["xdotool", "key", "--window", self.window, *keys], check=True, capture_output=True)

    def names(self):
        """The window's title as desktops read it (_NET_WM_NAME, UTF-8) and as older tools do (WM_NAME)."""
        shown = subprocess.run(["xprop", "-id", self.window, "-notype", "_NET_WM_NAME", "WM_NAME"], capture_output=True,
                               text=True, env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
        found = dict(re.findall(r'^(_NET_WM_NAME|WM_NAME) = "(.*)"$', shown, re.M))
        return found.get("_NET_WM_NAME"), found.get("WM_NAME")

    def wait_for_names(self, title):
        """Waits until both of the window's titles read `title`; the names last read otherwise."""
        deadline = time.monotonic() + self.guard
        while time.monotonic() < deadline:
            names = self.names()
            if names == (title, title):
                return names
            time.sleep(0.05)
        return self.names()

    def close(self):
        """Ends the run as closing the window does and answers its output. SDL turns SIGTERM into a quit; a
        Windows program under Wine has no such signal (it would kill Wine), so there the window's system menu
        closes it, as Alt+F4 does."""
        if self.windows and self.window:
            subprocess.run(["xdotool", "key", "--window", self.window, "alt+F4"], capture_output=True)
        else:
            self.process.send_signal(signal.SIGTERM)
        return self.finish()

    def finish(self, timeout=None):
        # A run ends at its tick limit, however slowly the machine runs it; CTest's timeout guards against a hang.
        self.process.wait(timeout=timeout)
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


def write_png(path, width, height, rows):
    """Writes RGB rows as an 8-bit RGB PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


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
