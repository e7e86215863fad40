"""Smoke test of kov-desktop; run by ./smoke inside a virtual X display.

1. The shipped kov-desktop on a fresh data folder: the page paints, the window
   is 1440 x 960 and cannot shrink below 1100 x 760, a screenshot is not blank,
   a close request ends the process with status 0.
2. The test build (kov-desktop-test, the same program plus a page script from
   KOV_DESKTOP_TEST_SCRIPT) on another fresh data folder, twice: the page goes
   out to another origin and comes back with a fragment, checks the bridge and
   the embedded assets, writes browser storage and defines a before-close hook;
   the second run reads back what the first wrote (including what its hook
   wrote while the window was closing) and checks that a hook that never
   settles delays the close by at most five seconds.
3. Without a display, or when the web view's process dies, the process ends
   with a fatal error and a non-zero status.
"""

import ctypes
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DESKTOP = ROOT / "build/bin/kov-desktop"
DESKTOP_TEST = ROOT / "build/bin/kov-desktop-test"
SCREENSHOT = ROOT / "build/artifacts/shell-smoke.png"
PAGE_BACKGROUND = "FAF8F5"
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


class ReportServer:
    """Collects the page's reports and serves the other-origin probe page."""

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


def page_script(report_origin, token, hook, via):
    """The test build's page script. hook: 'flush' (settles after writing) or 'hang';
    via: how the other origin's page sends the window back, 'redirect' (HTTP 302) or 'script'."""
    return f"""(() => {{
  const origin = {json.dumps(report_origin)};
  const token = {json.dumps(token)};
  const send = (kind, data) =>
    fetch(origin + '/report', {{ method: 'POST', body: JSON.stringify({{ kind, ...data }}) }});
  const bridge = window.__KOV_DESKTOP__;
  async function assetAnswers() {{
    const script = document.querySelector('script[type="module"]');
    const answers = {{}};
    for (const path of ['/', '/index.html', '/nope', '/statistics', '/favicon-32.png', '/brand/kov-mark.svg',
                        new URL(script.src).pathname]) {{
      const response = await fetch(path);
      const body = await response.text();
      answers[path] = {{ status: response.status, type: response.headers.get('content-type'),
                         page: body.includes('<div id="root"'), length: body.length }};
    }}
    return {{ script: new URL(script.src).pathname, answers }};
  }}
  window.addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(async () => {{
    const state = {{
      href: location.href,
      title: document.title,
      mounted: (document.getElementById('root')?.childElementCount ?? 0) > 0,
      bridge: bridge === undefined ? null
        : {{ keys: Object.keys(bridge), version: bridge.version, frozen: Object.isFrozen(bridge) }},
      stored: localStorage.getItem('kov.smoke.value'),
      flushed: localStorage.getItem('kov.smoke.flushed'),
    }};
    if (!location.hash) {{
      await send('start', state);
      location.href = origin + '/probe.html?via={via}&token=' + token;
      return;
    }}
    state.assets = await assetAnswers();
    localStorage.setItem('kov.smoke.value', token);
    window.__kovBeforeClose = {json.dumps(hook)} === 'flush'
      ? () => new Promise((resolve) => setTimeout(() => {{
          localStorage.setItem('kov.smoke.flushed', token);
          resolve();
        }}, 1000))
      : () => new Promise(() => {{}});
    await send('ready', state);
  }})));
}})();"""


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


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout


class Desktop:
    """One kov-desktop process with its own data and cache folders."""

    def __init__(self, binary, home, script=None):
        env = dict(os.environ, XDG_DATA_HOME=str(home / "data"), XDG_CACHE_HOME=str(home / "cache"),
                   XDG_CONFIG_HOME=str(home / "config"))
        env.pop("KOV_DESKTOP_TEST_SCRIPT", None)
        if script is not None:
            env["KOV_DESKTOP_TEST_SCRIPT"] = script
        home.mkdir(parents=True, exist_ok=True)
        self.log = home / "stderr.log"
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([str(binary)], env=env, stderr=log)
        self.window = None

    def find_window(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and self.process.poll() is None:
            found = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Kov Desktop$")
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

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        return self.log.read_text()


def colour_counts(png, width, height):
    """Colour (hex, upper case) -> pixel count within the window's area of a screenshot."""
    histogram = run("convert", str(png), "-crop", f"{width}x{height}+0+0", "-format", "%c", "histogram:info:-")
    counts = {}
    for match in re.finditer(r"^\s*(\d+):.*#([0-9A-Fa-f]{6})", histogram, re.MULTILINE):
        counts[match.group(2).upper()] = counts.get(match.group(2).upper(), 0) + int(match.group(1))
    return counts


def wait_for_paint(desktop, shot, width, height):
    """Screenshots until the page's background shows; returns the last colour counts."""
    deadline = time.monotonic() + START_TIMEOUT
    counts = {}
    while time.monotonic() < deadline and desktop.process.poll() is None:
        run("import", "-window", "root", str(shot))
        counts = colour_counts(shot, width, height)
        if counts.get(PAGE_BACKGROUND, 0) > width * height // 4:
            return counts
        time.sleep(0.3)
    return counts


def shipped_window(checks, scratch):
    desktop = Desktop(DESKTOP, scratch / "shipped")
    try:
        if not checks.check("the window opens", desktop.find_window() is not None, desktop.log_tail()):
            return
        size = desktop.geometry()
        checks.check("the window is 1440 x 960", size == (1440, 960), f"got {size}")
        SCREENSHOT.parent.mkdir(parents=True, exist_ok=True)
        counts = wait_for_paint(desktop, SCREENSHOT, 1440, 960)
        checks.check("the page paints its background", counts.get(PAGE_BACKGROUND, 0) > 0,
                     f"colours: {sorted(counts, key=counts.get)[-5:]}")
        checks.check("the screenshot is not blank", len(counts) > 1, f"{len(counts)} colour(s)")
        hints = run("xprop", "-id", str(desktop.window), "WM_NORMAL_HINTS")
        checks.check("the window asks for a minimum of 1100 x 760",
                     "minimum size: 1100 by 760" in hints, hints.strip())
        run("xdotool", "windowsize", str(desktop.window), "800", "600")
        time.sleep(1)
        size = desktop.geometry()
        checks.check("the window cannot shrink below 1100 x 760",
                     size is not None and size[0] >= 1100 and size[1] >= 760, f"got {size}")
        status, _ = desktop.close()
        checks.check("a close request ends the process with status 0", status == 0, f"status {status}")
    finally:
        desktop.stop()


def test_build_run(checks, scratch, server, token, hook, first):
    """One run of the test build; returns the process's close status and duration."""
    label = "first run" if first else "second run"
    desktop = Desktop(DESKTOP_TEST, scratch / "test-build", page_script(server.origin, token, hook, "redirect" if first else "script"))
    try:
        if not checks.check(f"{label}: the window opens", desktop.find_window() is not None, desktop.log_tail()):
            return
        start = server.wait_for("start")
        if not checks.check(f"{label}: the page loads and reports", start is not None, desktop.log_tail()):
            return
        checks.check(f"{label}: the page is the app's, titled Kov",
                     start["href"] == "kov://app/index.html" and start["title"] == "Kov", str(start))
        checks.check(f"{label}: the front end mounts into #root", start["mounted"])
        checks.check(f"{label}: the bridge is a frozen marker with the version",
                     start["bridge"] == {"keys": ["version"], "version": "0.1.0", "frozen": True}, str(start["bridge"]))
        probe = server.wait_for("probe")
        checks.check(f"{label}: another origin's page gets no bridge",
                     probe is not None and probe["bridge"] == "undefined", str(probe))
        ready = server.wait_for("ready")
        if not checks.check(f"{label}: the app's address with a fragment loads the page again", ready is not None):
            return
        way = "an HTTP redirect" if first else "script"
        checks.check(f"{label}: the window comes back by {way}, keeping path and fragment",
                     ready["href"] == ReportServer.RETURN_TO and ready["mounted"], ready["href"])
        checks.check(f"{label}: the returning page has the bridge", ready["bridge"] is not None)
        if first:
            checks.check("fresh data folder: browser storage starts empty",
                         start["stored"] is None and start["flushed"] is None, str(start))
            check_assets(checks, ready["assets"])
        else:
            checks.check("storage written before the restart is read back", start["stored"] == token, str(start))
            checks.check("storage written by the before-close hook is read back", start["flushed"] == token,
                         str(start))
            checks.check("a cookie set by another origin's page survives the restart",
                         probe is not None and f"kov_smoke={token}" in probe["cookie"], str(probe))
        return desktop.close()
    finally:
        desktop.stop()


def check_assets(checks, assets):
    answers = assets["answers"]
    page = {path: answers[path] for path in ["/", "/index.html", "/nope", "/statistics"]}
    checks.check("'/', '/index.html' and unknown paths answer with the page",
                 all(a["status"] == 200 and a["type"] == "text/html" and a["page"] for a in page.values()),
                 str(page))
    images = [answers["/favicon-32.png"]["type"], answers["/brand/kov-mark.svg"]["type"]]
    checks.check("images are served with their types", images == ["image/png", "image/svg+xml"], str(images))
    script = answers[assets["script"]]
    checks.check("the script is served decompressed as JavaScript",
                 script["type"] == "text/javascript" and script["length"] > 0 and not script["page"], str(script))


def test_build(checks, scratch):
    server = ReportServer()
    token = uuid.uuid4().hex
    try:
        closed = test_build_run(checks, scratch, server, token, "flush", first=True)
        if closed is not None:
            status, seconds = closed
            checks.check("a close request awaits the page's hook, then exits with 0",
                         status == 0 and seconds >= 1, f"status {status} after {seconds:.1f}s")
        closed = test_build_run(checks, scratch, server, token, "hang", first=False)
        if closed is not None:
            status, seconds = closed
            checks.check("a hook that never settles delays the close by five seconds at most",
                         status == 0 and 4.5 <= seconds < CLOSE_TIMEOUT, f"status {status} after {seconds:.1f}s")
    finally:
        server.stop()


def start_failures(checks, scratch):
    env = dict(os.environ, DISPLAY="", WAYLAND_DISPLAY="", XDG_DATA_HOME=str(scratch / "failure/data"),
               XDG_CACHE_HOME=str(scratch / "failure/cache"))
    try:
        done = subprocess.run([str(DESKTOP)], env=env, capture_output=True, text=True, timeout=START_TIMEOUT)
        outcome = (done.returncode, done.stderr)
    except subprocess.TimeoutExpired:
        outcome = (None, "still running")
    checks.check("no display: a fatal error and a non-zero status",
                 outcome[0] not in (0, None) and "fatal error" in outcome[1], str(outcome))

    desktop = Desktop(DESKTOP, scratch / "web-process")
    try:
        if desktop.find_window() is None or PAGE_BACKGROUND not in wait_for_paint(
                desktop, scratch / "web-process.png", 1440, 960):
            checks.check("the web view's process dies: the page shows first", False, desktop.log_tail())
            return
        web_process = ""
        deadline = time.monotonic() + START_TIMEOUT
        while not web_process and time.monotonic() < deadline:
            web_process = run("pgrep", "-P", str(desktop.process.pid), "-f", "WebKitWebProcess").split()
            time.sleep(0.2)
        for pid in web_process:
            os.kill(int(pid), 9)
        try:
            status = desktop.process.wait(CLOSE_TIMEOUT)
        except subprocess.TimeoutExpired:
            status = None
        log = desktop.stop()
        checks.check("the web view's process dies: a fatal error and a non-zero status",
                     status not in (0, None) and "fatal error" in log, f"status {status}: {log[-300:]}")
    finally:
        desktop.stop()


def main():
    results = Path(sys.argv[1])
    checks = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="kov-shell-smoke-"))
    try:
        for part in (shipped_window, test_build, start_failures):
            try:
                part(checks, scratch)
            except Exception as error:  # a broken part counts as one failure, the others still run
                checks.check(f"{part.__name__} runs to the end", False, repr(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    (results / "smoke.json").write_text(json.dumps({"name": "smoke", "passed": checks.passed,
                                                    "failed": checks.failed}) + "\n")
    print(f"smoke: {checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
