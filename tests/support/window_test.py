"""Helpers for tests that run the program in a real X window and drive it
with key events sent by xdotool from outside the program."""

import bisect
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time
import unittest
import zlib

# The program's presentation log (QUILLON_PRESENT_LOG): one line a present, the ticks run so far third.
PRESENT_HEADER = "present_us,period_us,ticks,pacing,audio_underrun_frames"
PRESENT_LINE = re.compile(r"^\d+,\d+,(\d+),\w+,\d+$")

# Seconds any single wait may take before a test gives up and says what it waited for.
GUARD = 120


def run_tool(arguments, what=None, **options):
    """Runs a helper tool (xdotool, xprop, xwd) within the guard; a tool that hangs fails the test naming what it
    was asked for."""
    try:
        return subprocess.run(arguments, timeout=GUARD, **options)
    except subprocess.TimeoutExpired:
        asked = " ".join(arguments)
        asked = f"{what} ({asked})" if what else asked
        raise AssertionError(f"{asked} did not end within {GUARD} s") from None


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
        # The server writes its number once it is up, however long a loaded machine takes; the guard only stops a
        # hang.
        with os.fdopen(read) as number:
            if not select.select([number], [], [], GUARD)[0]:
                self.server.kill()
                self.server.wait()
                raise AssertionError(f"the private Xvfb screen {self.size} gave no display number within {GUARD} s")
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


def unix_path(path):
    """A path the program wrote, as this system names it: under Wine the Unix root is drive Z."""
    if re.match(r"^[Zz]:\\", path):
        return "/" + path[3:].replace("\\", "/")
    return path


class WindowProgram:
    """One run of the program in a window, with its settings in its own folder.

    The program reports every present and the ticks run so far (its presentation log), and the test waits on
    those, never on the clock: a loaded machine runs the program slower than real time, so a wait in seconds comes
    too early. Timeouts in seconds remain only as guards against a hang, and each says what it waited for.

    A loaded machine also reads the log late: lines the program wrote before a key was sent may still wait in the
    pipe. A wait for what follows an input therefore counts only the presents written after the input was sent."""
    find_timeout = GUARD  # seconds for the window to appear
    guard = GUARD  # seconds any other wait may take before the test gives up

    def __init__(self, program, folder, arguments, env=None):
        self.folder = folder
        self.windows = is_windows_program(program)
        # A run with a tick limit ends by itself; its end is waited on as long as its ticks go on.
        self.frames = int(arguments[arguments.index("--frames") + 1]) if "--frames" in arguments[:-1] else None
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
        self._taken = 0  # bytes of the error stream read and handled
        self._present_ends = []  # where in the error stream each present's line ends
        self._readers = [threading.Thread(target=self._read_out, daemon=True),
                         threading.Thread(target=self._read_err, daemon=True)]
        for reader in self._readers:
            reader.start()

    def _read_out(self):
        self._out.append(self.process.stdout.read())

    def _read_err(self):
        # Read and handled under one lock, so that _mark() sees every byte either taken or still in the pipe.
        stream = self.process.stderr.fileno()
        partial = b""
        while True:
            select.select([stream], [], [])
            with self._changed:
                chunk = os.read(stream, 65536)
                if not chunk:
                    break
                offset = self._taken - len(partial)  # where the unfinished line began
                self._taken += len(chunk)
                lines = (partial + chunk).split(b"\n")
                partial = lines.pop()
                for raw in lines:
                    offset += len(raw) + 1
                    self._line(raw.decode("utf-8", "replace").rstrip("\r") + "\n", offset)
                self._changed.notify_all()
        with self._changed:
            if partial:
                self._err.append(partial.decode("utf-8", "replace"))
            self._ended = True
            self._changed.notify_all()

    def _line(self, line, offset):
        present = PRESENT_LINE.match(line)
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
            self._present_ends.append(offset)
        elif line.strip() == PRESENT_HEADER:
            self.started = True
        else:
            self._err.append(line)

    def _mark(self):
        """Where the error stream stands now: what was read plus what still waits in the pipe. A present whose line
        ends past the mark was written after this call."""
        waiting = bytearray(4)
        try:
            fcntl.ioctl(self.process.stderr.fileno(), termios.FIONREAD, waiting)
        except (OSError, ValueError):
            pass  # the stream is closed: everything was read
        with self._changed:
            return self._taken + int.from_bytes(waiting, "little")

    def _presents_after(self, mark):
        return len(self._present_ends) - bisect.bisect_right(self._present_ends, mark)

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
                    raise AssertionError(f"no {what} within {self.guard} s (a hang; {self.ticks} ticks, "
                                         f"{self.presents} presents read)")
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

    def wait_for_file(self, path, holds=lambda text: True, what=None):
        """Waits until the file at `path` is there and holds(its text), and answers that text. The program writes its
        files on a thread of their own, beside the window, so one can land any number of ticks after the input that
        asked for it; each replaces the last whole, so a look never finds half a file."""
        deadline = time.monotonic() + self.guard
        while True:
            try:
                with open(path, encoding="utf-8", errors="replace") as file:
                    text = file.read()
            except FileNotFoundError:
                text = None
            if text is not None and holds(text):
                return text
            if self.process.poll() is not None or time.monotonic() > deadline:
                ended = "the program ended" if self.process.poll() is not None else f"{self.guard} s went by"
                seen = "no file there" if text is None else f"the file held {text[:2000]!r}"
                raise AssertionError(f"{ended} before {what or path} was written ({seen}): " + self.error_text())
            time.sleep(0.02)

    def error_text(self):
        """What the program has written on its error stream so far, its presentation log left out."""
        with self._changed:
            return "".join(self._err)

    def _presents_since(self, mark, count, may_end=False):
        """Waits for `count` presents written after the mark; False when the program ended first and may_end
        allows it."""
        return self._wait(lambda: self._presents_after(mark) >= count, f"{count} presents after the input", may_end)

    def handled(self, may_end=False, mark=None):
        """Waits until what was sent before the mark (by default: so far) has been handled: events reach the
        program by its next loop iterations, so three presents later they have been drawn, and one tick after that
        a key press has reached the game. False when the program ended first and may_end allows it."""
        if mark is None:
            mark = self._mark()
        if not self._presents_since(mark, 3, may_end):
            return False
        tick = self.ticks + 1
        return self._wait(lambda: self.ticks >= tick, f"tick {tick}", may_end)

    def presented(self):
        """Waits until what was sent so far has been drawn: three presents later. For a window that runs no ticks
        meanwhile (a rebinding holds the game)."""
        self._presents_since(self._mark(), 3)

    def ticks_later(self, ticks):
        """Waits until `ticks` more ticks have run than had when asked (counted from the first present after)."""
        mark = self._mark()
        self._presents_since(mark, 1)
        with self._changed:
            base = self.log[bisect.bisect_right(self._present_ends, mark)][2]
        return self.wait_for_tick(base + ticks)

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
        return run_tool(["xdotool", "search", "--pid", str(self.process.pid), "--name", "Quillon"],
                        "the search for the program's window", capture_output=True, text=True).stdout.split()

    def find_window(self, focus=True, loop=True):
        """The program's window once it shows; with focus, given the keyboard and waited on until it runs. With
        loop, the window loop's own window: the one it opens can be replaced while its renderer starts."""
        if loop:
            self._wait(lambda: self.started, "the window loop's start")
        deadline = time.monotonic() + self.find_timeout
        while time.monotonic() < deadline:
            found = self.search()
            if found:
                self.window = found[-1]
                # No window manager runs here: give the window the keyboard ourselves.
                if focus:
                    run_tool(["xdotool", "windowfocus", "--sync", self.window], "giving the window the keyboard",
                             capture_output=True)
                    self.handled()
                return self.window
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.process.kill()
        raise AssertionError(f"no window appeared within {self.find_timeout} s: " + self.finish()[1])

    def key(self, *keys, action="key", may_end=False):
        """Sends keys and waits until the program has handled them (or ended, where may_end allows it)."""
        sent = run_tool(["xdotool", action, "--window", self.window, *keys], f"sending {' '.join(keys)}",
                        capture_output=True, text=True)
        mark = self._mark()
        if sent.returncode != 0:
            # The window goes with a program that ends.
            if may_end and not self._wait(lambda: False, "the end of the program", may_end):
                self._release(keys)
                return False
            raise AssertionError("xdotool: " + sent.stderr)
        if self.handled(may_end, mark):
            return True
        self._release(keys)
        return False

    def _release(self, keys):
        """Releases keys whose window went while they were sent. xdotool sends to the focused window through the X
        server's own input (XTEST) and to any other by a message: a key pressed the first way whose window closed
        before the release was never released, and the next program on the display would see it held."""
        run_tool(["xdotool", "keyup", *keys], f"releasing {' '.join(keys)}", capture_output=True)

    def send(self, *keys):
        """Sends keys without waiting for them to reach the game (see presented())."""
        run_tool(["xdotool", "key", "--window", self.window, *keys], f"sending {' '.join(keys)}", check=True,
                 capture_output=True)

    def names(self):
        """The window's title as desktops read it (_NET_WM_NAME, UTF-8) and as older tools do (WM_NAME)."""
        shown = run_tool(["xprop", "-id", self.window, "-notype", "_NET_WM_NAME", "WM_NAME"], "reading the title",
                         capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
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
            run_tool(["xdotool", "key", "--window", self.window, "alt+F4"], "closing the window", capture_output=True)
            output = self.finish()
            self._release(["alt+F4"])
            return output
        self.process.send_signal(signal.SIGTERM)
        return self.finish()

    def finish(self, timeout=None):
        """Waits for the end of the run and answers its output. A run with a tick limit may take as long as its
        ticks go on, however slowly a loaded machine runs them; any other run must end within the guard (or
        `timeout` seconds) of the call, else the test fails naming what it waited for."""
        bound = self.guard if timeout is None else timeout
        deadline = time.monotonic() + bound
        ticks = self.ticks
        while True:
            try:
                self.process.wait(timeout=max(0.0, deadline - time.monotonic()))
                break
            except subprocess.TimeoutExpired:
                if self.frames is not None and ticks < self.ticks < self.frames:
                    ticks, deadline = self.ticks, time.monotonic() + bound
                    continue
                self.process.kill()
                self.process.wait()
                limit = f"its limit of {self.frames} ticks" if self.frames is not None else "the input that ends it"
                raise AssertionError(f"the program did not end within {bound} s after {limit} (a hang; {self.ticks} "
                                     f"ticks read): " + self.error_text()) from None
        for reader in self._readers:
            # A helper the program started (wineserver) may hold its streams open.
            reader.join(timeout=self.guard)
            if reader.is_alive():
                raise AssertionError(f"the program's output did not end within {self.guard} s of its end")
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
    data = run_tool(["xwd", "-silent", "-id", window], "taking the window's picture", check=True,
                    capture_output=True).stdout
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
