#!/usr/bin/env python3
"""Runs the Windows tests and the Windows program under wine in Xvfb.

Run by scripts/cross-windows. The test programs, and the suite's programs
listed by --suite, run in a wine prefix of their own at 144 DPI (the window
rules' scale); the program runs in a fresh prefix at 96 DPI against the
development backend on loopback and is driven as a user drives it: key presses
and clicks through the X server (xdotool), pictures of its window (xwd), and
the backend's log of the requests it was sent. Every step has a time limit and
says what it waited for when it fails; so does any "signal not found" or "No
such signal" in Qt's output, and any window of the program besides its main
one while a page is shown.
"""

import argparse
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
# Wine has no Chinese font and none of the figure faces the client falls back
# to (Windows has Arial): Debian's stand in for what a Windows machine has.
FONTS = [
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
]
# The size a user's window has in the pictures.
WIDTH, HEIGHT = 1280, 720
SCREEN = (1600, 1000)
# Where the user puts the window's client area, the frame well on the screen.
PLACED = (100, 80)
BROKEN_SIGNAL = re.compile(r"signal not found|No such signal")
# A category of Qt's own that writes a few lines at every start (its plugins).
QT_OUTPUT_WITNESS = "qt.core.plugin.factoryloader"


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


# --- X display -------------------------------------------------------------


def free_display():
    for n in range(90, 190):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    raise Failure("no free X display number between :90 and :189")


class Xvfb:
    def __init__(self):
        self.number = free_display()
        # A screen larger than the window, so nothing is clamped to it.
        self.process = subprocess.Popen(
            ["Xvfb", f":{self.number}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.display = f":{self.number}"
        deadline = time.time() + 20
        while not os.path.exists(f"/tmp/.X11-unix/X{self.number}"):
            if self.process.poll() is not None or time.time() > deadline:
                raise Failure(f"Xvfb did not start on {self.display}")
            time.sleep(0.1)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


# --- pictures --------------------------------------------------------------


def xwd_to_png(data, path):
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise Failure(f"xwd gave {bits_per_pixel} bits per pixel, not 32")
    start = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        if byte_order == 0:  # least significant byte first: B G R x
            b, g, r = line[0::4], line[1::4], line[2::4]
        else:
            r, g, b = line[1::4], line[2::4], line[3::4]
        row = bytearray(width * 3)
        row[0::3], row[1::3], row[2::3] = r, g, b
        rows.append(b"\0" + bytes(row))
    raw = zlib.compress(b"".join(rows), 6)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", raw))
        out.write(chunk(b"IEND", b""))
    return width, height, rows


def distinct_colours(rows, step=7):
    seen = set()
    for row in rows[::step]:
        for i in range(1, len(row) - 2, 3 * step):
            seen.add(row[i:i + 3])
    return len(seen)


# --- wine ------------------------------------------------------------------


class WinePrefix:
    def __init__(self, path, display, dpi):
        self.path = path
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        # Wine keeps the Unix QT_* variables from Windows programs and hands
        # on WINEQT_* ones without the prefix. Without a console Qt sends its
        # messages to OutputDebugStringW, which wine shows nowhere: the
        # parent that reads standard error asks for them there, as Qt lets it.
        self.env = {name: value for name, value in os.environ.items() if not name.startswith(("QT_", "WINEQT_"))}
        self.env.update(WINEPREFIX=path, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d",
                        DISPLAY=display, WINEQT_FORCE_STDERR_LOGGING="1", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        started = time.time()
        self.run_quietly(["wineboot", "--init"], 180, "wineboot")
        fonts = os.path.join(path, "drive_c", "windows", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        for font in FONTS:
            if not os.path.exists(font):
                raise Failure(f"{font} is missing (Debian's fonts-noto-cjk, fonts-dejavu-core)")
            shutil.copy(font, fonts)
        # Windows' Chinese UI font is Microsoft YaHei, which the client names
        # first: the Noto face takes its name here.
        self.run_quietly(["reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", "Microsoft YaHei",
                          "/d", "Noto Sans CJK SC", "/f"], 60, "reg add the font replacement")
        self.run_quietly(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                          "/d", str(dpi), "/f"], 60, "reg add LogPixels")
        self.wait_server()
        log(f"wine prefix {path} ready at {dpi} DPI in {time.time() - started:.0f} s")

    def run_quietly(self, command, timeout, what):
        result = subprocess.run([WINE] + command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"{what} failed with {result.returncode}: {result.stdout.decode(errors='replace')[-2000:]}")

    def wait_server(self):
        subprocess.run([WINESERVER, "-w"], env=self.env, timeout=120)

    def stop(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)


def run_test_program(prefix, program, timeout=600):
    log(f"== {os.path.basename(program)}")
    started = time.time()
    try:
        result = subprocess.run([WINE, program], env=prefix.env, cwd=os.path.dirname(program),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{program} did not end within {timeout} s")
    output = result.stdout.decode("utf-8", errors="replace")
    summary = [line for line in output.splitlines() if line.startswith(("[  PASSED", "[  FAILED", "[==========]"))]
    if result.returncode != 0:
        print(output[-20000:])
        raise Failure(f"{os.path.basename(program)} ended with {result.returncode}")
    if BROKEN_SIGNAL.search(output):
        print(output[-20000:])
        raise Failure(f"{os.path.basename(program)}: Qt could not connect a signal")
    log("\n".join(summary[-2:]) + f"  ({time.time() - started:.0f} s)")


def run_suite(prefix, listing, dlls, parallel=4, timeout=300):
    """The suite's programs listed in `listing`, a few at a time, beside the
    DLLs of `dlls` (on wine's PATH); every one must pass."""
    with open(listing) as f:
        programs = [line.strip() for line in f if line.strip()]
    env = dict(prefix.env, WINEPATH=dlls)
    log(f"== the suite: {len(programs)} programs")
    started = time.time()
    failures = []
    results = {}

    def run(program):
        try:
            result = subprocess.run([WINE, program], env=env, cwd=os.path.dirname(program), stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=timeout)
            output = result.stdout.decode("utf-8", errors="replace")
            code = result.returncode
        except subprocess.TimeoutExpired:
            output, code = f"did not end within {timeout} s", None
        results[program] = (code, output)

    pending = list(programs)
    running = []
    while pending or running:
        while pending and len(running) < parallel:
            thread = threading.Thread(target=run, args=(pending.pop(0),))
            thread.start()
            running.append(thread)
        running[0].join()
        running.pop(0)
    tests = 0
    for program in programs:
        code, output = results[program]
        passed = re.search(r"\[  PASSED  \] (\d+) test", output)
        tests += int(passed.group(1)) if passed else 0
        if code != 0 or BROKEN_SIGNAL.search(output):
            failures.append(os.path.basename(program))
            print(f"--- {os.path.basename(program)} ended with {code}:\n{output[-6000:]}", flush=True)
    log(f"{len(programs) - len(failures)} of {len(programs)} programs passed, {tests} tests "
        f"({time.time() - started:.0f} s)")
    if failures:
        raise Failure("the suite under wine failed in " + ", ".join(failures))


# --- the program, driven ---------------------------------------------------


class Backend:
    def __init__(self, binary, tls, port):
        if not os.path.exists(binary):
            raise Failure(f"no development backend at {binary}")
        # The program was built for this port. Connections of a run just
        # before may hold it for a minute (TIME_WAIT).
        deadline = time.time() + 120
        while True:
            with socket.socket() as probe:
                try:
                    probe.bind(("127.0.0.1", port))
                    break
                except OSError:
                    if time.time() > deadline:
                        raise Failure(f"port {port} stayed taken for 120 s: set CORVANE_WINDOWS_DEV_PORT to a free one")
            time.sleep(2)
        self.process = subprocess.Popen(
            [binary, "--port", str(port), "--cert", os.path.join(tls, "cert.pem"), "--key",
             os.path.join(tls, "key.pem"), "--log-requests"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self.read, daemon=True).start()
        self.wait_for(lambda line: line.startswith("Development backend at"), 30, "the backend to listen")

    def read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def mark(self):
        with self.lock:
            return len(self.lines)

    def wait_for(self, matches, timeout, what, since=0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            with self.lock:
                for line in self.lines[since:]:
                    if matches(line):
                        return line
            if self.process.poll() is not None:
                raise Failure(f"the development backend ended while waiting for {what}")
            time.sleep(0.2)
        with self.lock:
            recent = "\n  ".join(self.lines[since:][-15:])
        raise Failure(f"waited {timeout} s for {what}; the backend saw since:\n  {recent}")

    def wait_request(self, pattern, since, what, timeout=60):
        rx = re.compile(r"^request " + pattern)
        return self.wait_for(lambda line: rx.search(line) is not None, timeout, what, since)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Program:
    def __init__(self, prefix, folder, pictures, display):
        self.prefix, self.folder, self.pictures, self.display = prefix, folder, pictures, display
        # Qt writes its messages to standard error (see WinePrefix), and what
        # other libraries send the debugger is shown too. The plugin loader's
        # lines prove that Qt's output reaches the log, so that a signal that
        # cannot connect is seen.
        self.env = dict(prefix.env, WINEDEBUG="-all,+debugstr", WINEQT_LOGGING_RULES=QT_OUTPUT_WITNESS + ".debug=true")
        self.output_path = os.path.join(pictures, f"corvane-{int(time.time() * 1000)}.log")
        self.output = open(self.output_path, "wb")
        self.process = subprocess.Popen([WINE, os.path.join(folder, "corvane.exe")], env=self.env, cwd="/",
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.window = self.find_window()

    def xdotool(self, *args, timeout=30):
        result = subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, timeout=timeout)
        return result.returncode, result.stdout.strip()

    def find_window(self, timeout=120):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise Failure(f"corvane.exe ended with {self.process.returncode} before it showed a window:\n"
                              + self.text()[-3000:])
            code, out = self.xdotool("search", "--onlyvisible", "--name", "^Corvane$")
            if code == 0 and out:
                return out.splitlines()[0]
            time.sleep(0.5)
        raise Failure(f"no window named Corvane within {timeout} s")

    def check_one_window(self, what):
        """Only the main window is on the screen: a widget shown before it has
        a parent is a window of its own (under wine a black box over the client)."""
        # Qt names every window of the program after it.
        _, out = self.xdotool("search", "--onlyvisible", "--name", "^Corvane$")
        boxes = []
        for other in [w for w in out.splitlines() if w and w != self.window]:
            _, shell = self.xdotool("getwindowgeometry", "--shell", other)
            values = dict(line.split("=", 1) for line in shell.splitlines() if "=" in line)
            boxes.append(f"{values.get('WIDTH')} x {values.get('HEIGHT')} at ({values.get('X')}, {values.get('Y')})")
        if boxes:
            raise Failure(f"{what}: windows besides the main one are shown: " + "; ".join(boxes))

    def text(self):
        self.output.flush()
        with open(self.output_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def place(self):
        # As a user would: the window moved and sized.
        self.xdotool("windowmove", self.window, str(PLACED[0]), str(PLACED[1]))
        self.xdotool("windowsize", self.window, str(WIDTH), str(HEIGHT))

    def client(self):
        """Where the window's client area stands on the screen: x, y, width,
        height. Wine leaves the frame to the window manager (none here), so
        the X window is the client area."""
        _, out = self.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return tuple(int(values.get(name, -1)) for name in ("X", "Y", "WIDTH", "HEIGHT"))

    def sightings(self, samples=6):
        """The client area a few times over two seconds: a window placed
        twice is seen to jump."""
        seen = []
        for _ in range(samples):
            seen.append(self.client())
            time.sleep(0.4)
        return seen

    def check_framed_at(self, frame, what):
        """The frame stands at `frame` (x, y, width, height) from the moment
        the window is seen: around the client area the sizing border (never
        none on a window the user can size) is as wide on the left, the right
        and the bottom, the caption above it."""
        seen = self.sightings()
        fx, fy, fw, fh = frame
        for x, y, w, h in seen:
            left, right, bottom, top = x - fx, fx + fw - x - w, fy + fh - y - h, y - fy
            if not (0 < left < 16 and abs(left - right) <= 1 and abs(left - bottom) <= 1 and bottom < top < 64):
                raise Failure(f"{what}: client areas {', '.join(map(str, seen))} are not inside a frame at {frame}")
        log(f"{what}: client area at {seen[-1]}, frame at {frame}")

    def check_client_at(self, expected, what):
        seen = self.sightings()
        if any(abs(a - b) > 1 for client in seen for a, b in zip(client, expected)):
            raise Failure(f"{what}: the client area stood at {', '.join(map(str, seen))}, not {expected}")
        log(f"{what}: client area at {seen[-1]}")

    def picture(self, name):
        data = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env, stdout=subprocess.PIPE,
                              timeout=30, check=True).stdout
        path = os.path.join(self.pictures, name + ".png")
        width, height, rows = xwd_to_png(data, path)
        return path, (width, height), rows

    def settled_picture(self, name, timeout=30):
        """A picture once two in a row, a second apart, are the same and not blank."""
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            path, size, rows = self.picture(name)
            if rows == last and distinct_colours(rows) > 8:
                return path, size
            last = rows
            time.sleep(1.0)
        raise Failure(f"the window did not settle for the picture {name} within {timeout} s")

    # Input goes through the X server's test extension, as a keyboard's and a
    # mouse's would, to the window that has the focus.
    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window)

    def click(self, x, y):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.3)
        self.xdotool("click", "1")
        time.sleep(0.3)

    def type(self, text):
        self.focus()
        self.xdotool("type", "--delay", "80", text)

    def key(self, *keys):
        self.focus()
        self.xdotool("key", "--delay", "100", *keys)

    def wait_end(self, timeout=60):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"corvane.exe did not end within {timeout} s of its window closing")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.output.close()


def check_output(program):
    text = program.text()
    if QT_OUTPUT_WITNESS not in text:
        raise Failure(f"Qt's messages did not reach {program.output_path}: no {QT_OUTPUT_WITNESS} line")
    if BROKEN_SIGNAL.search(text):
        lines = [line for line in text.splitlines() if BROKEN_SIGNAL.search(line)]
        raise Failure("Qt could not connect signals:\n  " + "\n  ".join(lines[:20]))


# Where a user clicks at 1280 x 720 (window pixels), measured on the
# program's own window; each page is known by the request it makes of the
# backend once it opens.
SIDEBAR_PAGES = [
    # (name in the pictures, (x, y), request that shows the page loaded)
    ("analytics", (190, 348), r"GET /api/data-analysis/plimo/dashboard"),
    ("users", (190, 403), r"GET /api/data-analysis/plimo/users"),
    ("development", (190, 458), r"GET /api/projects/plimo/"),
    ("marketing", (190, 513), r"GET /api/growth-marketing/plimo/kols"),
    ("system", (190, 238), r"GET /api/platform/tenants"),
    # The finance group opens on the ledger.
    ("ledger", (190, 293), r"GET /api/finance/flows$"),
]
# 团队协作's pages are not built ("正在开发中") and ask for nothing.
THEME_SWITCH = (50, 570)


def brightness(rows, step=9):
    total = count = 0
    for row in rows[::step]:
        for i in range(1, len(row) - 2, 3 * step):
            total += row[i] + row[i + 1] + row[i + 2]
            count += 3
    return total / max(count, 1)


def open_page(program, backend, name, where, request):
    mark = backend.mark()
    program.click(*where)
    backend.wait_request(request, mark, f"the page {name} to ask for its data")
    # Its answer drawn: under wine a page takes a moment after its request.
    time.sleep(2.0)
    path = program.settled_picture(name)[0]
    program.check_one_window(f"the page {name}")
    with backend.lock:
        asked = sorted({line.split()[2] for line in backend.lines[mark:] if line.startswith("request ")})
    log(f"  {name} asked for: {' '.join(asked)}")
    return path


# The account field of the sign-in view, centred in the window.
ACCOUNT_FIELD = (640, 435)


def sign_in(program, backend):
    mark = backend.mark()
    program.click(*ACCOUNT_FIELD)
    program.type("demo")
    program.key("Tab")
    backend.wait_request(r"POST /api/auth/lookup", mark, "the account's lookup")
    time.sleep(1.0)
    mark = backend.mark()
    program.type("Corvane2026")
    program.key("Return")
    backend.wait_request(r"POST /api/auth/login", mark, "the sign-in request")


def close(program):
    program.key("alt+F4")
    code = program.wait_end()
    check_output(program)
    if code != 0:
        raise Failure(f"corvane.exe ended with {code}, not 0")


def drive_program(args, display):
    pictures = os.path.join(args.build, "screenshots")
    shutil.rmtree(pictures, ignore_errors=True)
    os.makedirs(pictures)
    prefix = WinePrefix(os.path.join(args.build, "wine-program"), display, 96)
    backend = Backend(os.environ["CORVANE_WINDOWS_DEV_BACKEND"], os.environ["CORVANE_WINDOWS_DEV_TLS"],
                      int(os.environ["CORVANE_WINDOWS_DEV_PORT"]))
    program = None
    try:
        log("== corvane.exe: first start, sign-in as demo")
        program = Program(prefix, args.program, pictures, display)
        # Centred on the screen (no panel here), 32 less than it and at most
        # 1360 x 900.
        width, height = min(SCREEN[0] - 32, 1360), min(SCREEN[1] - 32, 900)
        program.check_framed_at(((SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2, width, height), "first start")
        program.place()
        path, size = program.settled_picture("01-sign-in")
        log(f"sign-in view: {path}")
        if size != (WIDTH, HEIGHT):
            raise Failure(f"the window is {size[0]} x {size[1]}, not {WIDTH} x {HEIGHT}")
        mark = backend.mark()
        sign_in(program, backend)
        backend.wait_request(r"GET /api/platform/tenants", mark, "the workspace's first page")
        time.sleep(2.0)
        log(f"workspace: {program.settled_picture('02-workspace')[0]}")
        program.check_one_window("the workspace")
        for index, (name, where, request) in enumerate(SIDEBAR_PAGES):
            log(f"page {name}: {open_page(program, backend, f'{index + 3:02d}-{name}', where, request)}")
        light = brightness(program.picture("ledger-before-switch")[2])
        os.remove(os.path.join(pictures, "ledger-before-switch.png"))
        program.click(*THEME_SWITCH)
        time.sleep(2.0)
        path, _ = program.settled_picture(f"{len(SIDEBAR_PAGES) + 3:02d}-ledger-dark")
        dark = brightness(program.picture(os.path.splitext(os.path.basename(path))[0])[2])
        if not dark < light - 60:
            raise Failure(f"the theme switch left the window as bright as before ({light:.0f} -> {dark:.0f})")
        log(f"dark look: {path} (brightness {light:.0f} -> {dark:.0f})")
        check_output(program)
        close(program)
        program.kill()

        log("== corvane.exe: second start, the session from the credential store")
        mark = backend.mark()
        program = Program(prefix, args.program, pictures, display)
        # Where the user left it.
        program.check_client_at((PLACED[0], PLACED[1], WIDTH, HEIGHT), "second start")
        program.place()
        backend.wait_request(r"GET /api/me/context", mark, "the restored session's first request")
        time.sleep(2.0)
        path, _ = program.settled_picture(f"{len(SIDEBAR_PAGES) + 4:02d}-restored")
        with backend.lock:
            if any(re.search(r"^request POST /api/auth/(lookup|login)", line) for line in backend.lines[mark:]):
                raise Failure("the second start signed in again instead of restoring the session")
        log(f"restored session: {path}")
        close(program)
    finally:
        if program is not None:
            program.kill()
        backend.stop()
        prefix.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--tests", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--suite", help="a file listing the suite's programs built for Windows")
    parser.add_argument("--only", choices=["tests", "program"])
    args = parser.parse_args()
    args.build, args.tests, args.program = (os.path.abspath(p) for p in (args.build, args.tests, args.program))
    xvfb = Xvfb()
    try:
        if args.only in (None, "tests"):
            prefix = WinePrefix(os.path.join(args.build, "wine-tests"), xvfb.display, 144)
            try:
                for name in ("host_windows_tests.exe", "windows_client_tests.exe", "windows_platform_tests.exe"):
                    run_test_program(prefix, os.path.join(args.tests, name))
                if args.suite:
                    run_suite(prefix, args.suite, args.tests)
            finally:
                prefix.stop()
        if args.only in (None, "program"):
            drive_program(args, xvfb.display)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr, flush=True)
        return 1
    finally:
        xvfb.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
