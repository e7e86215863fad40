"""Drives kov-desktop in an X display for the smoke test and the start-up
benchmark: starts it on its own data folders, finds its window, sends it a
close request like a window manager does, and collects what its page reports.
"""

import collections
import ctypes
import json
import os
import re
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DESKTOP = ROOT / "build/bin/kov-desktop"
DESKTOP_TEST = ROOT / "build/bin/kov-desktop-test"
START_TIMEOUT = 60
CLOSE_TIMEOUT = 15


class Checks:
    """Named pass/fail results, printed as they come."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}")
        else:
            self.failed += 1
            print(f"FAIL {name} {detail}".rstrip())
        return ok

    def record(self, results, name):
        """Writes the counts as RESULTS/NAME.json for the test runner's sum and prints them."""
        (results / f"{name}.json").write_text(
            json.dumps({"name": name, "passed": self.passed, "failed": self.failed}) + "\n")
        print(f"{name}: {self.passed} passed, {self.failed} failed")


class ReportServer:
    """Collects the page's reports (POST /report) and serves another origin's
    page (/probe.html) that reports, sets a cookie and sends the window back to
    the app as the auth service would: by script, or through /return, an HTTP
    redirect."""

    RETURN_TO = "kov://app/statistics#access_token=smoke-access&refresh_token=smoke-refresh&expires_in=3600"
    PROBE = f"""<!doctype html><title>probe</title><script>
const RETURN_TO = {json.dumps(RETURN_TO)};
(async () => {{
  const report = {{ kind: 'probe', bridge: typeof window.__KOV_DESKTOP__, cookie: document.cookie }};
  await fetch('/report', {{ method: 'POST', body: JSON.stringify(report) }});
  const params = new URLSearchParams(location.search);
  document.cookie = 'kov_smoke=' + params.get('token') + '; max-age=3600; path=/';
  location.href = params.get('via') === 'redirect' ? '/return' : RETURN_TO;
}})();
</script>"""

    def __init__(self):
        self.reports = []
        self.changed = threading.Condition()
        server = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.startswith("/probe.html"):
                    body = server.PROBE.encode()
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                elif self.path == "/return":
                    # As the auth service does: send the window back to the app with a fragment.
                    self.send_response(302)
                    self.send_header("Location", server.RETURN_TO)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                else:
                    self.send_error(404)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                with server.changed:
                    server.reports.append(json.loads(body))
                    server.changed.notify_all()

        self.http = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = f"http://127.0.0.1:{self.http.server_address[1]}"
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def wait_for(self, kind, timeout=START_TIMEOUT):
        """The first report of this kind not taken yet, or None after the timeout."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for index, report in enumerate(self.reports):
                    if report.get("kind") == kind:
                        return self.reports.pop(index)
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self.changed.wait(remaining)

    def log_tail(self):
        """The end of what the process wrote to stderr so far."""
        return self.log.read_text()[-600:]

    def stop(self):
        self.http.shutdown()
        self.http.server_close()


def send_close_request(window):
    """What a window manager sends when the user clicks the close button."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


SURFACE = "FAF8F5"  # the page's background, which the window shows until the page paints


class Screen:
    """Fast captures of the screen's top-left area (where a window sits without a
    window manager) as a colour histogram of a grid of pixels: every 4th pixel
    of every 16th row, each row read on its own (one large read takes an
    X server hundreds of milliseconds)."""

    ROW_STEP = 16
    COLUMN_STEP = 4

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A busy display (windows of an earlier check still going away) may refuse a connection for a moment.
        deadline = time.monotonic() + 10
        self.display = self.x11.XOpenDisplay(None)
        while not self.display and time.monotonic() < deadline:
            time.sleep(0.5)
            self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def colours(self):
        """Colour (hex, upper case) -> sampled pixel count."""
        counts = collections.Counter()
        for row in range(0, self.height, self.ROW_STEP):
            image = self.x11.XGetImage(self.display, self.root, 0, row, self.width, 1, 0xFFFFFFFF, 2)
            if not image:
                return {}
            try:
                if image.contents.bits_per_pixel != 32:
                    raise RuntimeError(f"unexpected {image.contents.bits_per_pixel} bits per pixel")
                line = memoryview(ctypes.string_at(image.contents.data, self.width * 4)).cast("I")
            finally:
                self.x11.XDestroyImage(image)
            counts.update(line[::self.COLUMN_STEP])
        return {"%06X" % (pixel & 0xFFFFFF): count for pixel, count in counts.items()}

    def row(self, y, width):
        """The colours (0xRRGGBB) of one row of the screen from its left edge, every pixel."""
        image = self.x11.XGetImage(self.display, self.root, 0, y, width, 1, 0xFFFFFFFF, 2)
        if not image:
            return []
        try:
            line = memoryview(ctypes.string_at(image.contents.data, width * 4)).cast("I")
            return [pixel & 0xFFFFFF for pixel in line]
        finally:
            self.x11.XDestroyImage(image)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def dominant(counts):
    return max(counts, key=counts.get) if counts else None


def shows_page(counts):
    """Whether a capture shows a painted page: mostly neither the web view's
    white nor an unpainted window's black, and at least 1% of it in colours
    other than those and the bare surface."""
    content = sum(count for colour, count in counts.items() if colour not in ("FFFFFF", "000000", SURFACE))
    return dominant(counts) not in ("FFFFFF", "000000") and content * 100 >= sum(counts.values())


ACCENT = 0x745D43  # the fill of the primary button on the server's sign-in and connect pages (--color-accent-strong)


def primary_button(screen, width, height):
    """The centre of the server page's primary (filled) button on screen, or None."""
    rows = [(y, screen.row(y, width)) for y in range(0, height, 2)]
    filled = [y for y, pixels in rows if sum(1 for p in pixels if p == ACCENT) >= 80]
    if not filled:
        return None
    middle = filled[len(filled) // 2]
    xs = [x for x, p in enumerate(screen.row(middle, width)) if p == ACCENT]
    clusters, current = [], [xs[0]]
    for x in xs[1:]:
        if x - current[-1] > 40:
            clusters.append(current)
            current = []
        current.append(x)
    clusters.append(current)
    widest = max(clusters, key=len)
    return (widest[0] + widest[-1]) // 2, middle


def click(x, y):
    """A real mouse click at a point of the screen."""
    run("xdotool", "mousemove", str(x), str(y))
    time.sleep(0.2)
    run("xdotool", "click", "1")


def click_primary_button(screen, timeout=START_TIMEOUT):
    """Waits for the server page's primary button (in a 1440 x 960 window at the top left) and clicks it."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = primary_button(screen, 1440, 960)
        if found is not None:
            time.sleep(0.5)  # the page's fonts may still move it
            found = primary_button(screen, 1440, 960) or found
            click(*found)
            return True
        time.sleep(0.3)
    return False


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout


class Desktop:
    """One kov-desktop process with its own data and cache folders."""

    def __init__(self, binary, home, script=None, service_script=None, extra_env=None):
        env = dict(os.environ, XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_CONFIG_HOME=str(home / "config"), XDG_STATE_HOME=str(home / "state"),
                   XDG_RUNTIME_DIR=str(home / "runtime"))
        env.pop("KOV_DESKTOP_TEST_SCRIPT", None)
        env.pop("KOV_DESKTOP_TEST_SERVICE_SCRIPT", None)
        if script is not None:
            env["KOV_DESKTOP_TEST_SCRIPT"] = script
        if service_script is not None:
            env["KOV_DESKTOP_TEST_SERVICE_SCRIPT"] = service_script
        env.update(extra_env or {})
        home.mkdir(parents=True, exist_ok=True)
        (home / "runtime").mkdir(mode=0o700, exist_ok=True)
        self.home = home
        self.log = home / "stderr.log"
        with open(self.log, "w") as log:
            self.spawned = time.time() * 1000
            self.process = subprocess.Popen([str(binary)], env=env, stderr=log)
        self.window = None

    def find_window(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and self.process.poll() is None:
            found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Kov")
            if found.split():
                self.window = int(found.split()[0])
                return self.window
            time.sleep(0.2)
        return None

    def geometry(self):
        info = run("xwininfo", "-id", str(self.window))
        width = re.search(r"Width: (\d+)", info)
        height = re.search(r"Height: (\d+)", info)
        return (int(width.group(1)), int(height.group(1))) if width and height else None

    def close(self):
        """Sends a close request; returns (exit status, seconds until exit), status None if it did not exit."""
        started = time.monotonic()
        send_close_request(self.window)
        try:
            status = self.process.wait(CLOSE_TIMEOUT)
        except subprocess.TimeoutExpired:
            status = None
        return status, time.monotonic() - started

    def log_tail(self):
        """The end of what the process wrote to stderr so far."""
        return self.log.read_text()[-600:]

    def marks(self):
        """The test build's start-up marks so far: name -> milliseconds after spawning."""
        found = re.findall(r"^kov-desktop-test: mark (\S+) ([\d.]+)$", self.log.read_text(), re.MULTILINE)
        return {name: float(at) - self.spawned for name, at in found}

    def requests(self):
        """Every URI the test build's window reported requesting so far."""
        return re.findall(r"^kov-desktop-test: request (\S+)$", self.log.read_text(), re.MULTILINE)

    def service_origin(self, timeout=START_TIMEOUT):
        """The origin of the kov-server this window started, once it listens (None if it never does)."""
        log = self.home / "state/kov/kov-server.log"
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                found = re.search(r"kov-server listening on (http://\S+)\n", log.read_text())
            except OSError:
                found = None
            if found:
                return found.group(1)
            time.sleep(0.1)
        return None

    def title(self):
        return run("xdotool", "getwindowname", str(self.window)).strip()

    def started_server(self):
        """The id of the kov-server this window started, while it runs, else None."""
        try:
            pid = int((self.home / "state/kov/started-server").read_text().split()[0])
            return pid if Path(f"/proc/{pid}/comm").read_text().strip() == "kov-server" else None
        except (OSError, ValueError, IndexError):
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        return self.log.read_text()
