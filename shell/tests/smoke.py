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
4. The test build without a page script on a fresh data folder: from the
   moment its window shows until the page paints, every capture shows the
   page's surface colour or the page (never a white or grey window), and the
   page requests nothing outside kov://app and the service origin.
5. A redirect into kov://app that the app did not start is dropped: a frame
   of another origin inside the app's page redirects to the app's address with
   tokens in the fragment, and the window stays where it was.
6. Words typed into a note survive closing the window 100 ms later: an
   account with its storage connected in the window's data folder, a window
   (its own kov-server on that folder) that types into the open note and is
   closed at once; the server then holds the words, it has ended with the
   window, and the next window shows them.
7. A new person's first use by mouse, with another program answering on port
   8790: the window starts its own server on a free port, a click on
   "Продолжить с Kov", the sign-in form filled and its button clicked, a click
   on "Подключить Yandex Disk" and on the connect form's button bring the
   window back each time; the typed words name the window's title; Ctrl+Q
   closes it with status 0, its server gone and the words saved.
8. A window killed outright 100 ms after typing into a note: the next start
   shows the words (saved, or offered back from the draft the page kept).
9. One window: a second start brings the running window forward (taking the
   focus from another window) and ends; the size the window was given is
   there at the next start; a window killed outright takes its server with it
   within 2 s; a place kept from a screen that has gone is not taken.
10. Desktop notifications, with a session bus and a notifications service of
   the test's own: one the page asks for while the window has the focus stays
   in the window; one without the focus is shown by the desktop, and a click on
   it brings the window forward and hands the page the note it names.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

from desktop_harness import (CLOSE_TIMEOUT, Checks, DESKTOP, DESKTOP_TEST, ROOT, START_TIMEOUT, SURFACE, Desktop, ReportServer,
                             Screen, click, click_primary_button, dominant, run, shows_page)
from local_account import PASSWORD, LocalServer

SETTLE_SECONDS = 2

SCREENSHOT = ROOT / "build/artifacts/shell-smoke.png"


def page_script(report_origin, token, hook, via):
    """The test build's page script. hook: 'flush' (settles after writing) or 'hang';
    via: how the other origin's page sends the window back, 'redirect' (HTTP 302) or 'script'."""
    return f"""(() => {{
  const origin = {json.dumps(report_origin)};
  const token = {json.dumps(token)};
  const send = (kind, data) =>
    fetch(origin + '/report', {{ method: 'POST', body: JSON.stringify({{ kind, ...data }}) }});
  const bridge = window.__KOV_DESKTOP__;
  const address = location.href;  // before the front end cleans the fragment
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
      href: address,
      title: document.title,
      // The front end mounts itself once its script has run: on a loaded machine, after the load event.
      mounted: await new Promise((resolve) => {{
        const end = Date.now() + 10000;
        const tick = () => {{
          const mounted = (document.getElementById('root')?.childElementCount ?? 0) > 0;
          if (mounted || Date.now() > end) resolve(mounted);
          else setTimeout(tick, 50);
        }};
        tick();
      }}),
      bridge: bridge === undefined ? null
        : {{ keys: Object.keys(bridge), version: bridge.version, frozen: Object.isFrozen(bridge),
            serviceOrigin: bridge.serviceOrigin,
            health: await fetch(bridge.serviceOrigin + '/health').then((answer) => answer.json()).catch(() => null) }},
      stored: localStorage.getItem('kov.smoke.value'),
      flushed: localStorage.getItem('kov.smoke.flushed'),
    }};
    if (!new URL(address).hash) {{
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
      // Never settles, yet stays reachable: a promise nothing holds may be collected, which ends the call.
      : () => new Promise((resolve) => {{ window.__kovSmokeNeverResolved = resolve; }});
    await send('ready', state);
  }})));
}})();"""


def colour_counts(png, width, height):
    """Colour (hex, upper case) -> pixel count within the window's area of a screenshot."""
    histogram = run("convert", str(png), "-crop", f"{width}x{height}+0+0", "-format", "%c", "histogram:info:-")
    counts = {}
    for match in re.finditer(r"^\s*(\d+):.*#([0-9A-Fa-f]{6})", histogram, re.MULTILINE):
        counts[match.group(2).upper()] = counts.get(match.group(2).upper(), 0) + int(match.group(1))
    return counts


def painted(counts):
    """Whether a screenshot's colours show a page: more than one colour, and not
    mostly the web view's white from before the first paint."""
    return len(counts) > 1 and max(counts, key=counts.get) != "FFFFFF"


def wait_for_paint(desktop, shot, width, height):
    """Screenshots until the page shows; returns the last colour counts."""
    deadline = time.monotonic() + START_TIMEOUT
    counts = {}
    while time.monotonic() < deadline and desktop.process.poll() is None:
        run("import", "-window", "root", str(shot))
        counts = colour_counts(shot, width, height)
        if painted(counts):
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
        checks.check("the page paints: the screenshot is not blank", painted(counts),
                     f"{len(counts)} colour(s), mostly {max(counts, key=counts.get, default=None)}")
        time.sleep(1)
        run("import", "-window", "root", str(SCREENSHOT))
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
    """One run of the test build; returns (close status, seconds to exit), or None if it stopped early."""
    label = "first run" if first else "second run"
    script = page_script(server.origin, token, hook, "redirect" if first else "script")
    desktop = Desktop(DESKTOP_TEST, scratch / "test-build", script)
    try:
        if not checks.check(f"{label}: the window opens", desktop.find_window() is not None, desktop.log_tail()):
            return
        start = server.wait_for("start")
        if not checks.check(f"{label}: the page loads and reports", start is not None, desktop.log_tail()):
            return
        checks.check(f"{label}: the page is the app's, titled Kov",
                     start["href"] == "kov://app/index.html" and start["title"] == "Kov", str(start))
        checks.check(f"{label}: the front end mounts into #root", start["mounted"])
        bridge = start["bridge"] or {}
        checks.check(f"{label}: the bridge is frozen, with the version, the services' origin and two calls",
                     (bridge.get("keys"), bridge.get("version"), bridge.get("frozen")) ==
                     (["version", "serviceOrigin", "setTitle", "notify"], "0.1.0", True), str(bridge))
        checks.check(f"{label}: the bridge names the window's own kov-server on a loopback port",
                     bridge.get("serviceOrigin") == desktop.service_origin(5) and
                     (bridge.get("health") or {}).get("service") == "kov-server", str(bridge))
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
            # The close waits for the hook (seconds, not a moment) and no longer than its five-second limit, with
            # room for a loaded machine at both ends (one run here closed after 4.4 s).
            checks.check("a hook that never settles delays the close by five seconds at most",
                         status == 0 and 3 <= seconds <= 8, f"status {status} after {seconds:.1f}s")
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
        if desktop.find_window() is None or not painted(
                wait_for_paint(desktop, scratch / "web-process.png", 1440, 960)):
            checks.check("the web view's process dies: the page shows first", False, desktop.log_tail())
            return
        web_process = []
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


def clean_start(checks, scratch):
    screen = Screen(1440, 960)
    desktop = Desktop(DESKTOP_TEST, scratch / "clean-start")
    try:
        shown, blank = None, []
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and desktop.process.poll() is None:
            counts = screen.colours()
            at = time.time() * 1000 - desktop.spawned
            if shows_page(counts):
                break
            colour = dominant(counts)
            if shown is None and colour not in (None, "000000"):
                shown = at  # the window is on screen: black is the bare display before it maps
            if shown is not None and colour != SURFACE:
                blank.append(f"{colour} at {at:.0f} ms")
        else:
            checks.check("clean start: the page paints", False, desktop.log_tail())
            return
        checks.check("clean start: from mapping to the page, the window shows the surface colour or the page",
                     shown is not None and not blank, f"window shown at {shown} ms; other frames: {blank[:5]}")
        time.sleep(SETTLE_SECONDS)
        requests = desktop.requests()
        services = desktop.service_origin(5) or "(none)"
        own = [uri for uri in requests if uri.startswith("kov://app/")]
        outside = [uri for uri in requests if not uri.startswith("kov://app/") and not uri.startswith(services + "/")]
        checks.check("clean start: every request is counted and goes to kov://app or the window's own services",
                     len(own) >= 3 and not outside, f"{len(own)} own requests; outside: {outside[:5]}")
    finally:
        screen.close()
        desktop.stop()


def frame_redirect_script(report_origin):
    """Reports every load of the app's page; the first one puts a frame of the
    report server's /return (a 302 into kov://app with tokens) into the page."""
    return f"""(() => {{
  const origin = {json.dumps(report_origin)};
  window.addEventListener('load', () => {{
    fetch(origin + '/report', {{ method: 'POST', body: JSON.stringify({{ kind: 'load', href: location.href }}) }});
    if (sessionStorage.getItem('kov.smoke.framed')) return;
    sessionStorage.setItem('kov.smoke.framed', '1');
    const frame = document.createElement('iframe');
    frame.src = origin + '/return';
    document.body.append(frame);
  }});
}})();"""


def foreign_redirect_dropped(checks, scratch):
    server = ReportServer()
    desktop = Desktop(DESKTOP_TEST, scratch / "foreign-redirect", frame_redirect_script(server.origin))
    try:
        first = server.wait_for("load")
        if not checks.check("foreign redirect: the app's page loads", first is not None, desktop.log_tail()):
            return
        returned = server.wait_for("load", timeout=6)
        checks.check("foreign redirect: a frame's redirect into kov://app leaves the window where it was",
                     returned is None and "#access_token" not in (first["href"] or ""), str(returned))
    finally:
        server.stop()
        desktop.stop()


def editor_script(report_origin, tokens, words, mode):
    """The page script of the close test: signs the page in with TOKENS, waits
    for the workspace's editor and either types WORDS into it ('type') or opens
    the note whose card shows them and reports what the editor shows then
    ('read'; whatever it shows after 20 s without them)."""
    stored = {"accessToken": tokens["access_token"], "refreshToken": tokens["refresh_token"]}
    return f"""(() => {{
  const origin = {json.dumps(report_origin)};
  const words = {json.dumps(words)};
  const send = (kind, data) =>
    fetch(origin + '/report', {{ method: 'POST', body: JSON.stringify({{ kind, ...data }}) }});
  if (localStorage.getItem('kov.auth.tokens') === null) {{
    localStorage.setItem('kov.auth.tokens', JSON.stringify({{ ...{json.dumps(stored)}, expiresAt: Date.now() + 3600000 }}));
  }}
  const editable = () => document.querySelector('.kov-editor-work-area .kov-editable');
  const until = (test, ms) => new Promise((resolve) => {{
    const end = Date.now() + ms;
    const tick = () => (test() || Date.now() > end ? resolve(test()) : setTimeout(tick, 50));
    tick();
  }});
  window.addEventListener('load', async () => {{
    const area = await until(editable, 30000);
    if (!area) return send('{mode}', {{ text: null }});
    if ({json.dumps(mode)} === 'read') {{
      (await until(() => document.querySelector('button[aria-label="Список заметок"]'), 20000))?.click();
      const card = () => [...document.querySelectorAll('aside [data-note-id]')].find((button) => button.textContent.includes(words));
      (await until(card, 20000))?.click();
      await until(() => editable()?.textContent.includes(words), 20000);
      return send('read', {{ text: editable()?.textContent ?? null }});
    }}
    area.focus();
    const caret = document.createRange();
    caret.selectNodeContents(area.querySelector('p') ?? area);
    caret.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(caret);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    document.execCommand('insertText', false, words);
    const at = Date.now();
    await new Promise((resolve) => requestAnimationFrame(resolve));
    await send('type', {{ text: area.textContent, at }});
  }});
}})();"""


def account_in(home):
    """An account with its storage connected, made in the data folder the window's own server will use."""
    server = LocalServer("127.0.0.1", 0, home / "data/kov")
    try:
        return server.new_account(f"closer-{uuid.uuid4().hex[:8]}@example.com")
    finally:
        server.stop()


def stored_text(home, access_token):
    """What the data folder's notes hold, read by a server of the test's own (the window's has ended)."""
    server = LocalServer("127.0.0.1", 0, home / "data/kov")
    try:
        return server.notes_text(access_token)
    finally:
        server.stop()


def words_survive_close(checks, scratch):
    home = scratch / "close"
    reports = ReportServer()
    words = f"слова перед закрытием {uuid.uuid4().hex[:8]}"
    try:
        tokens = account_in(home)
        desktop = Desktop(DESKTOP_TEST, home, editor_script(reports.origin, tokens, words, "type"))
        try:
            typed = reports.wait_for("type")
            if not checks.check("close test: the window types into the open note",
                                typed is not None and typed["text"] is not None and words in typed["text"],
                                f"{typed} {desktop.log_tail()}"):
                return
            time.sleep(max(0.0, 0.1 - (time.time() * 1000 - typed["at"]) / 1000))
            if desktop.find_window() is None:
                checks.check("close test: the window is there to close", False, desktop.log_tail())
                return
            status, _ = desktop.close()
            checks.check("close test: the window closed 100 ms after typing ends with status 0", status == 0,
                         f"status {status}")
            checks.check("close test: the server the window started is gone with it", desktop.started_server() is None)
        finally:
            desktop.stop()
        checks.check("close test: the server holds the words typed just before the close",
                     words in stored_text(home, tokens["access_token"]))
        desktop = Desktop(DESKTOP_TEST, home, editor_script(reports.origin, tokens, words, "read"))
        try:
            shown = reports.wait_for("read")
            checks.check("close test: the next window opens the note with the words",
                         shown is not None and shown["text"] is not None and words in shown["text"], str(shown))
            if desktop.find_window() is not None:
                desktop.close()
        finally:
            desktop.stop()
    finally:
        reports.stop()


def words_found_script(report_origin, tokens, words):
    """Signs the page in with TOKENS and reports whether WORDS show anywhere in it within 30 s: in the open
    note, in a note card, or in the notice that offers unsaved text back."""
    stored = {"accessToken": tokens["access_token"], "refreshToken": tokens["refresh_token"]}
    return f"""(() => {{
  const origin = {json.dumps(report_origin)};
  const words = {json.dumps(words)};
  if (localStorage.getItem('kov.auth.tokens') === null) {{
    localStorage.setItem('kov.auth.tokens', JSON.stringify({{ ...{json.dumps(stored)}, expiresAt: Date.now() + 3600000 }}));
  }}
  window.addEventListener('load', () => {{
    const end = Date.now() + 30000;
    const tick = () => {{
      const found = document.body.innerText.includes(words);
      if (!found && Date.now() < end) return setTimeout(tick, 100);
      fetch(origin + '/report', {{ method: 'POST', body: JSON.stringify({{ kind: 'found', found,
        text: document.body.innerText.slice(0, 400) }}) }});
    }};
    tick();
  }});
}})();"""


def words_survive_kill(checks, scratch):
    """A window killed outright 100 ms after typing: the next start offers the words back or has saved them."""
    home = scratch / "kill"
    reports = ReportServer()
    words = f"слова перед гибелью окна {uuid.uuid4().hex[:8]}"
    try:
        tokens = account_in(home)
        desktop = Desktop(DESKTOP_TEST, home, editor_script(reports.origin, tokens, words, "type"))
        try:
            typed = reports.wait_for("type")
            if not checks.check("kill test: the window types into the open note",
                                typed is not None and words in (typed["text"] or ""), f"{typed} {desktop.log_tail()}"):
                return
            time.sleep(max(0.0, 0.1 - (time.time() * 1000 - typed["at"]) / 1000))
            desktop.process.kill()
            desktop.process.wait()
        finally:
            desktop.stop()
        desktop = Desktop(DESKTOP_TEST, home, words_found_script(reports.origin, tokens, words))
        try:
            found = reports.wait_for("found")
            checks.check("kill test: the next start offers the words back or shows them saved",
                         found is not None and found["found"], str(found))
            if desktop.find_window() is not None:
                desktop.close()
        finally:
            desktop.stop()
    finally:
        reports.stop()


def journey_script(report_origin, words):
    """The app's pages in the journey: each load reports what it shows (the
    sign-in button, the storage's connect button or the editor) with where to
    click it; in the editor it types WORDS and reports the text."""
    return f"""(() => {{
  const origin = {json.dumps(report_origin)};
  const words = {json.dumps(words)};
  const send = (kind, data) =>
    fetch(origin + '/report', {{ method: 'POST', body: JSON.stringify({{ kind, ...data }}) }});
  const centre = (element) => {{
    const box = element.getBoundingClientRect();
    return {{ x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) }};
  }};
  const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.includes(text));
  const editable = () => document.querySelector('.kov-editor-work-area .kov-editable');
  const until = (test, ms) => new Promise((resolve) => {{
    const end = Date.now() + ms;
    const tick = () => (test() || Date.now() > end ? resolve(test()) : setTimeout(tick, 50));
    tick();
  }});
  window.addEventListener('load', async () => {{
    const shown = await until(() => editable() ?? button('Подключить Yandex Disk') ?? button('Продолжить с Kov'), 30000);
    if (!shown) return send('screen', {{ screen: null, text: document.body.innerText.slice(0, 300) }});
    if (shown !== editable()) {{
      return send('screen', {{ screen: shown.textContent.includes('Kov') ? 'sign-in' : 'connect', at: centre(shown) }});
    }}
    // The editor of a note that has just opened may be replaced once more: type again until the words stay.
    for (let attempt = 0; attempt < 10 && !editable()?.textContent.includes(words); attempt++) {{
      const area = editable();
      area.focus();
      const caret = document.createRange();
      caret.selectNodeContents(area.querySelector('p') ?? area);
      caret.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(caret);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      document.execCommand('insertText', false, words);
      await until(() => editable()?.textContent.includes(words), 1000);
    }}
    await send('screen', {{ screen: 'editor', text: editable()?.textContent ?? '' }});
  }});
}})();"""


class OtherProgram:
    """A plain HTTP listener on the gateway's default port that is not Kov: every path answers 200 with a page."""

    def __init__(self, port):
        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                body = b"<!doctype html><title>something else</title>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.http = ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def stop(self):
        self.http.shutdown()
        self.http.server_close()


def journey_by_mouse(checks, scratch):
    """A new person's first use with another program on 8790: sign in and connect the storage by mouse clicks,
    write, see the title follow the note, quit with Ctrl+Q; the words are kept and the window's server is gone."""
    if os.environ.get("KOV_SMOKE_SHARED_NETWORK"):
        print("skip journey: no network namespace of its own for the test to hold the default port in")
        return
    other = OtherProgram(8790)
    reports = ReportServer()
    screen = Screen(1440, 960)
    home = scratch / "journey"
    words = f"первая запись {uuid.uuid4().hex[:8]}"
    email = f"mouse-{uuid.uuid4().hex[:8]}@example.com"
    try:
        # The account exists, its storage is not connected: the window signs in and connects by clicks.
        server = LocalServer("127.0.0.1", 0, home / "data/kov")
        try:
            target = "/auth/kov/start?redirect=" + urllib.parse.quote("kov://app/", safe="")
            status, _, _ = server.submit_form(target, {"email": email, "password": PASSWORD, "mode": "register"})
        finally:
            server.stop()
        if not checks.check("journey: an account to sign in to", status == 303, f"register answered {status}"):
            return
        desktop = Desktop(DESKTOP_TEST, home, journey_script(reports.origin, words))
        try:
            if not checks.check("journey: the window opens", desktop.find_window() is not None, desktop.log_tail()):
                return
            checks.check("journey: with another program on 8790 the window starts its own server elsewhere",
                         (desktop.service_origin(20) or "").startswith("http://127.0.0.1:") and
                         not desktop.service_origin(1).endswith(":8790"), desktop.log_tail())
            first = reports.wait_for("screen")
            if not checks.check("journey: the sign-in screen shows", (first or {}).get("screen") == "sign-in",
                                str(first)):
                return
            click(first["at"]["x"], first["at"]["y"])
            if not checks.check("journey: the sign-in form opens and its button is found", click_primary_button(screen)):
                return
            click(720, 300)  # the card's lead text: the page has the keyboard
            run("xdotool", "key", "Tab")
            run("xdotool", "type", "--delay", "20", email)
            run("xdotool", "key", "Tab")
            run("xdotool", "type", "--delay", "20", PASSWORD)
            click_primary_button(screen, 5)
            signed_in = reports.wait_for("screen")
            if not checks.check("journey: a click on «Войти» brings the window back signed in",
                                (signed_in or {}).get("screen") == "connect", str(signed_in)):
                run("import", "-window", "root", str(ROOT / "build/artifacts/shell-journey-failed.png"))
                return
            click(signed_in["at"]["x"], signed_in["at"]["y"])
            if not checks.check("journey: the connect page opens", click_primary_button(screen)):
                return
            editor = reports.wait_for("screen")
            if not checks.check("journey: a click on «Подключить хранилище» brings the window back to the editor",
                                (editor or {}).get("screen") == "editor" and words in (editor.get("text") or ""),
                                str(editor)):
                run("import", "-window", "root", str(ROOT / "build/artifacts/shell-journey-failed.png"))
                return
            titled = wait_until(lambda: desktop.title() == f"Kov — {words}", 10)
            checks.check("journey: the window's title follows the open note", titled, desktop.title())
            run("import", "-window", "root", str(ROOT / "build/artifacts/shell-journey.png"))
            time.sleep(1.5)  # past the autosave: nothing pending at the close
            server_pid = desktop.started_server()
            started = time.monotonic()
            run("xdotool", "windowfocus", "--sync", str(desktop.window))
            run("xdotool", "key", "ctrl+q")
            try:
                status = desktop.process.wait(CLOSE_TIMEOUT)
            except subprocess.TimeoutExpired:
                status = None
            print(f"     closing by Ctrl+Q took {time.monotonic() - started:.2f} s")
            checks.check("journey: Ctrl+Q closes the window through the close hook with status 0", status == 0,
                         f"status {status}")
            checks.check("journey: the window's server is stopped with it",
                         server_pid is not None and not Path(f"/proc/{server_pid}").exists(), str(server_pid))
        finally:
            desktop.stop()
        tokens = LocalServer("127.0.0.1", 0, home / "data/kov")
        try:
            status, headers, _ = tokens.submit_form(
                "/auth/kov/start?redirect=" + urllib.parse.quote("kov://app/", safe=""),
                {"email": email, "password": PASSWORD, "mode": "signin"})
            access = dict(urllib.parse.parse_qsl((headers.get("Location") or "#").split("#", 1)[1]))
            checks.check("journey: the words are saved on the window's server",
                         words in tokens.notes_text(access.get("access_token", "")))
        finally:
            tokens.stop()
    finally:
        screen.close()
        reports.stop()
        other.stop()


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


class ForeignWindow:
    """A plain X window of the test's own that takes the keyboard focus."""

    def __init__(self):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                                 ctypes.c_ulong]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        root = self.x11.XDefaultRootWindow(self.display)
        self.window = self.x11.XCreateSimpleWindow(self.display, root, 0, 0, 1500, 1000, 0, 0, 0)
        self.x11.XMapRaised(self.display, self.window)
        self.x11.XSync(self.display, 0)
        time.sleep(0.3)
        self.x11.XSetInputFocus(self.display, self.window, 1, 0)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XDestroyWindow(self.display, self.window)
        self.x11.XCloseDisplay(self.display)


def focused_window():
    found = run("xdotool", "getwindowfocus").strip()
    return int(found) if found.isdigit() else None


def one_window(checks, scratch):
    """A second start brings the running window forward and ends; the size the person gave the window is kept
    for the next start; a window killed outright takes its server with it."""
    home = scratch / "one-window"
    first = Desktop(DESKTOP_TEST, home)
    foreign = None
    try:
        if not checks.check("one window: the first window opens", first.find_window() is not None, first.log_tail()):
            return
        first.service_origin(20)
        run("xdotool", "windowsize", str(first.window), "1250", "850")
        foreign = ForeignWindow()
        checks.check("one window: another window has the focus", focused_window() == foreign.window,
                     str(focused_window()))
        second = Desktop(DESKTOP_TEST, home)
        try:
            status = second.process.wait(START_TIMEOUT)
        except subprocess.TimeoutExpired:
            status = None
        second.stop()
        checks.check("one window: a second start ends with status 0", status == 0, second.log_tail())
        checks.check("one window: the first window comes forward with the focus",
                     wait_until(lambda: focused_window() == first.window, 5), str(focused_window()))
        servers = [pid for pid in map(int, run("pgrep", "-x", "kov-server").split())
                   if str(home) in Path(f"/proc/{pid}/cmdline").read_text(errors="replace")]
        checks.check("one window: still one server for the data folder", len(servers) == 1, str(servers))
        status, _ = first.close()
        checks.check("one window: the window closes with status 0", status == 0, first.log_tail())
    finally:
        if foreign is not None:
            foreign.close()
        first.stop()

    again = Desktop(DESKTOP_TEST, home)
    try:
        if not checks.check("one window: it opens again", again.find_window() is not None, again.log_tail()):
            return
        checks.check("one window: at the size it was left at", again.geometry() == (1250, 850), str(again.geometry()))
        again.service_origin(20)
        server = wait_until(lambda: again.started_server() is not None, 20) and again.started_server()
        os.kill(again.process.pid, signal.SIGKILL)
        again.process.wait()
        checks.check("one window: a killed window's server is gone within 2 s",
                     bool(server) and wait_until(lambda: not Path(f"/proc/{server}/stat").exists() or
                                                 Path(f"/proc/{server}/stat").read_text().split()[2] == "Z", 2),
                     str(server))
    finally:
        again.stop()

    # A place kept from a screen that is not there any more.
    (home / "config/io.kov.desktop/window").write_text("1200 800 0 5000 4000\n")
    elsewhere = Desktop(DESKTOP_TEST, home)
    try:
        if elsewhere.find_window() is not None:
            info = run("xwininfo", "-id", str(elsewhere.window))
            x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
            y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
            checks.check("one window: a place off every screen is not taken, the size is",
                         x is not None and y is not None and int(x.group(1)) < 1600 and int(y.group(1)) < 1100 and
                         elsewhere.geometry() == (1200, 800), f"{x and x.group(1)},{y and y.group(1)} {elsewhere.geometry()}")
            elsewhere.close()
        else:
            checks.check("one window: it opens with a place off every screen", False, elsewhere.log_tail())
    finally:
        elsewhere.stop()


NOTIFIER = ROOT / "build/bin/kov-fake-notifications"


def notify_script(report_origin):
    """Asks for a desktop notification while the window has the focus, then again once it has lost it;
    reports the open event a click on one hands the page."""
    return f"""(() => {{
  const origin = {json.dumps(report_origin)};
  const send = (kind, data) =>
    fetch(origin + '/report', {{ method: 'POST', body: JSON.stringify({{ kind, ...data }}) }});
  window.addEventListener('kov-desktop-open', (event) => send('opened', {{ target: event.detail }}));
  window.addEventListener('load', async () => {{
    const bridge = window.__KOV_DESKTOP__;
    const until = (test) => new Promise((resolve) => {{
      const tick = () => (test() ? resolve() : setTimeout(tick, 100));
      tick();
    }});
    await until(() => document.hasFocus());
    bridge.notify({{ title: 'При фокусе', body: 'не для рабочего стола' }});
    await send('focused', {{}});
    await until(() => !document.hasFocus());
    bridge.notify({{ title: 'Напоминание', body: 'Запишите сегодняшний день', target: 'note-smoke01' }});
    await send('unfocused', {{}});
  }});
}})();"""


class SessionBus:
    """A D-Bus session bus of the test's own with the fake notifications service on it."""

    def __init__(self):
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, text=True)
        self.address = self.daemon.stdout.readline().strip()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.notifier = subprocess.Popen([str(NOTIFIER)], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         text=True)
        self.shown = []
        self.ready = threading.Event()
        self.changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        self.ready.wait(10)

    def _read(self):
        for line in self.notifier.stdout:
            if line.strip() == "ready":
                self.ready.set()
                continue
            with self.changed:
                self.shown.append(json.loads(line))
                self.changed.notify_all()

    def wait_for_notification(self, timeout):
        deadline = time.monotonic() + timeout
        with self.changed:
            while not self.shown and time.monotonic() < deadline:
                self.changed.wait(deadline - time.monotonic())
            return self.shown[0] if self.shown else None

    def click(self, notification_id):
        self.notifier.stdin.write(f"click {notification_id}\n")
        self.notifier.stdin.flush()

    def stop(self):
        for process in (self.notifier, self.daemon):
            process.terminate()
            process.wait()


def desktop_notification(checks, scratch):
    """With the desktop's notifications on a session bus: a notification the page asks for while the window has
    the focus stays in the window; one asked for without the focus is shown by the desktop, and a click on it
    brings the window forward and hands the page its target."""
    bus = SessionBus()
    reports = ReportServer()
    foreign = None
    desktop = Desktop(DESKTOP_TEST, scratch / "notification", notify_script(reports.origin),
                      extra_env={"DBUS_SESSION_BUS_ADDRESS": bus.address, "GNOTIFICATION_BACKEND": "freedesktop"})
    try:
        if not checks.check("notification: the bus and the window are there",
                            bus.ready.is_set() and desktop.find_window() is not None, desktop.log_tail()):
            return
        # A click on an empty part of the page: the window and its web view have the keyboard.
        deadline = time.monotonic() + 20
        focused = None
        while focused is None and time.monotonic() < deadline:
            click(40, 900)
            focused = reports.wait_for("focused", 2)
        if not checks.check("notification: the page had the focus", focused is not None, desktop.log_tail()):
            return
        foreign = ForeignWindow()
        checks.check("notification: the page lost the focus", reports.wait_for("unfocused", 20) is not None)
        shown = bus.wait_for_notification(10)
        checks.check("notification: only the one asked for without the focus reaches the desktop",
                     shown is not None and shown["summary"] == "Напоминание" and
                     shown["body"] == "Запишите сегодняшний день" and len(bus.shown) == 1, str(bus.shown))
        if shown is None:
            return
        bus.click(shown["id"])
        opened = reports.wait_for("opened", 10)
        checks.check("notification: a click hands the page its target", (opened or {}).get("target") == "note-smoke01",
                     str(opened))
        checks.check("notification: a click brings the window forward with the focus",
                     wait_until(lambda: focused_window() == desktop.window, 5), str(focused_window()))
        desktop.close()
    finally:
        if foreign is not None:
            foreign.close()
        desktop.stop()
        reports.stop()
        bus.stop()


def main():
    results = Path(sys.argv[1])
    checks = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="kov-shell-smoke-"))
    try:
        for part in (shipped_window, test_build, start_failures, clean_start, foreign_redirect_dropped,
                     words_survive_close, journey_by_mouse, words_survive_kill, one_window, desktop_notification):
            try:
                part(checks, scratch)
            except Exception as error:  # a broken part counts as one failure, the others still run
                checks.check(f"{part.__name__} runs to the end", False, repr(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    checks.record(results, "smoke")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
