"""Checks the Debian package that `make package` built; run by ./check-package.

1. Metadata and contents: the package's fields, dependencies taken from the
   linked libraries, exactly the expected files with the expected modes, an
   installed size that matches what the package unpacks to.
2. The unpacked files: the desktop entry passes desktop-file-validate and
   points at a packaged program and icon, every icon has its folder's size,
   the man pages render cleanly and name every kov-server option, the user
   unit runs the packaged server and is not enabled, the installed server
   reports the package's version.
3. The installed kov-desktop in a virtual X display with a fresh home: the
   window starts the installed kov-server on a free port (data in
   ~/.local/share/kov) and paints the sign-in screen, which asks that server
   for its providers; a second start brings the window forward and ends; the
   server stops when the window closes. When the server cannot start (its
   data folder is a file), the window says why instead of staying blank.
4. A new person's first use of the installed window, by mouse: a click on
   "Продолжить с Kov", the sign-in form filled and its button clicked, a click
   on "Подключить Yandex Disk" and on the connect form's button; words typed
   into the new note; the window closed. The server holds the words and the
   window opens again on them.
"""

import configparser
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "shell/tests"))
from desktop_harness import (CLOSE_TIMEOUT, START_TIMEOUT, Checks, Screen, click, click_primary_button, run,  # noqa: E402
                             send_close_request, shows_page)
from local_account import PASSWORD, LocalServer  # noqa: E402

# The installed window is built for the local gateway.
SERVICE_ORIGIN = "http://127.0.0.1:8790"
SCREENSHOT = ROOT / "build/artifacts/package-desktop.png"
FAILURE_SCREENSHOT = ROOT / "build/artifacts/package-desktop-failure.png"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def project_version():
    found = re.search(r"project\(kov VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text())
    return found.group(1)


def output(*command):
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    return result.returncode, result.stdout + result.stderr


def expected_files():
    """Packaged path (without the leading ./) -> whether it is executable."""
    files = {
        "usr/bin/kov-desktop": True,
        "usr/bin/kov-server": True,
        "usr/share/applications/kov.desktop": False,
        "usr/share/icons/hicolor/scalable/apps/kov.svg": False,
        "usr/share/man/man1/kov-desktop.1.gz": False,
        "usr/share/man/man1/kov-server.1.gz": False,
        "usr/share/doc/kov/copyright": False,
        "usr/lib/systemd/user/kov-server.service": False,
    }
    for size in ICON_SIZES:
        files[f"usr/share/icons/hicolor/{size}x{size}/apps/kov.png"] = False
    return files


def packaged_files(deb):
    """Regular files listed by dpkg-deb --contents: path -> mode string."""
    _, listing = output("dpkg-deb", "--contents", str(deb))
    files = {}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) >= 6 and fields[0].startswith("-"):
            files[fields[5].removeprefix("./")] = fields[0]
    return files


def check_metadata(checks, deb, unpacked):
    version = project_version()
    fields = {name: output("dpkg-deb", "--field", str(deb), name)[1].strip()
              for name in ("Package", "Version", "Architecture", "Maintainer", "Depends", "Installed-Size")}
    checks.check("fields: name, version and architecture",
                 (fields["Package"], fields["Version"], fields["Architecture"]) == ("kov", version, "amd64"), fields)
    checks.check("fields: a maintainer", fields["Maintainer"] != "")
    depends = {entry.split()[0] for entry in fields["Depends"].split(", ")}
    needed = {"libwebkit2gtk-4.1-0", "libgtk-3-0", "libsqlite3-0", "libsodium23", "libstemmer0d", "libbrotli1"}
    checks.check("depends: the runtime libraries of both programs", needed <= depends, fields["Depends"])
    checks.check("depends: no development package", not any(name.endswith("-dev") for name in depends), depends)
    recommends = output("dpkg-deb", "--field", str(deb), "Recommends")[1].strip()
    checks.check("recommends: a colour emoji font", "fonts-noto-color-emoji" in recommends, recommends)
    unpacked_kib = sum(path.stat().st_size for path in unpacked.rglob("*") if path.is_file()) / 1024
    installed_kib = int(fields["Installed-Size"] or 0)
    checks.check("installed size matches the unpacked files", abs(installed_kib - unpacked_kib) <= unpacked_kib / 10,
                 f"field {installed_kib} KiB, unpacked {unpacked_kib:.0f} KiB")

    files = packaged_files(deb)
    expected = expected_files()
    checks.check("contents: exactly the expected files", set(files) == set(expected),
                 f"missing {sorted(set(expected) - set(files))}, extra {sorted(set(files) - set(expected))}")
    wrong_modes = [path for path, executable in expected.items()
                   if path in files and files[path] != ("-rwxr-xr-x" if executable else "-rw-r--r--")]
    checks.check("contents: programs 0755, other files 0644", not wrong_modes, wrong_modes)
    control = output("sh", "-c", f"dpkg-deb --ctrl-tarfile '{deb}' | tar -t")[1].split()
    maintainer_scripts = [name for name in control if Path(name).name in ("preinst", "postinst", "prerm", "postrm")]
    checks.check("no maintainer scripts (nothing enabled or started at install)", not maintainer_scripts,
                 maintainer_scripts)


def check_entry(checks, unpacked):
    entry_path = unpacked / "usr/share/applications/kov.desktop"
    status, report = output("desktop-file-validate", str(entry_path))
    checks.check("desktop entry: desktop-file-validate passes", status == 0 and "error:" not in report, report)
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    parser.read(entry_path, encoding="utf-8")
    entry = parser["Desktop Entry"]
    checks.check("desktop entry: named Kov, with English and Russian comments",
                 entry.get("Name") == "Kov" and entry.get("Comment", "") != "" and
                 re.search("[а-яА-Я]", entry.get("Comment[ru]", "")) is not None, dict(entry))
    categories = set(entry.get("Categories", "").strip(";").split(";"))
    checks.check("desktop entry: Office and Utility", {"Office", "Utility"} <= categories, categories)
    program = unpacked / "usr/bin" / entry.get("Exec", "").split()[0]
    checks.check("desktop entry: runs a packaged program", program.is_file(), entry.get("Exec"))
    icon = entry.get("Icon", "")
    checks.check("desktop entry: its icon is in every hicolor size",
                 all((unpacked / f"usr/share/icons/hicolor/{size}x{size}/apps/{icon}.png").is_file()
                     for size in ICON_SIZES), icon)


def png_size(path):
    header = path.read_bytes()[:24]
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


def check_icons(checks, unpacked):
    wrong = []
    for size in ICON_SIZES:
        path = unpacked / f"usr/share/icons/hicolor/{size}x{size}/apps/kov.png"
        if png_size(path) != (size, size):
            wrong.append((size, png_size(path)))
    checks.check("icons: each PNG has its folder's size", not wrong, wrong)


def check_manuals(checks, unpacked):
    for page in ("kov-server", "kov-desktop"):
        source = gzip.decompress((unpacked / f"usr/share/man/man1/{page}.1.gz").read_bytes())
        lint = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=source, capture_output=True, check=False)
        checks.check(f"man page {page}: renders without warnings", lint.returncode == 0 and not lint.stderr,
                     lint.stderr.decode())
    _, help_text = output(str(unpacked / "usr/bin/kov-server"), "--help")
    options = set(re.findall(r"^\s+(--[a-z-]+)", help_text, re.MULTILINE))
    variables = set(re.findall(r"^\s+(KOV_[A-Z_]+)", help_text, re.MULTILINE))
    _, manual = output("man", "-l", str(unpacked / "usr/share/man/man1/kov-server.1.gz"))
    missing = [name for name in sorted(options | variables) if name not in manual]
    checks.check("man page kov-server: every option and setting of --help", options and not missing, missing)


def check_user_unit(checks, unpacked):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(unpacked / "usr/lib/systemd/user/kov-server.service")
    command = parser.get("Service", "ExecStart", fallback="").split()
    checks.check("user unit: runs the packaged kov-server",
                 command[:1] == ["/usr/bin/kov-server"] and (unpacked / command[0].lstrip("/")).is_file(), command)
    checks.check("user unit: a user target to enable it with",
                 parser.get("Install", "WantedBy", fallback="") == "default.target")
    checks.check("user unit: not enabled by the package", not (unpacked / "etc").exists())


def check_installed_server(checks, unpacked):
    status, text = output(str(unpacked / "usr/bin/kov-server"), "--version")
    checks.check("installed kov-server runs and reports the package version",
                 status == 0 and text.split() == ["kov-server", project_version()], text)


class InstalledWindow:
    """One installed kov-desktop process."""

    def __init__(self, program, env, log):
        self.log = log
        with open(log, "w") as stream:
            self.process = subprocess.Popen([str(program)], env=env, stderr=stream)
        self.window = None

    def find_window(self):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and self.process.poll() is None:
            found = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name",
                        "^Kov").split()
            if found:
                self.window = int(found[0])
                return self.window
            time.sleep(0.2)
        return None

    def wait_for_page(self, screen):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline and self.process.poll() is None:
            if shows_page(screen.colours()):
                return True
            time.sleep(0.3)
        return False

    def close(self):
        """Sends a close request; the exit status, or None if the process did not end."""
        send_close_request(self.window)
        try:
            return self.process.wait(CLOSE_TIMEOUT)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def log_tail(self):
        return self.log.read_text()[-600:]


def fresh_home_env(home):
    """The environment of a person who has never run Kov: a new home, no XDG
    folders set, and a PATH without the build folder."""
    home.mkdir(parents=True)
    env = {name: value for name, value in os.environ.items() if not name.startswith("XDG_")}
    env.update(HOME=str(home), PATH="/usr/bin:/bin")
    return env


def servers_of(program):
    """Ids of the running processes of this executable."""
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "exe") == str(program):
                found.append(int(entry.name))
        except OSError:
            pass
    return sorted(found)


def stop_servers(program):
    for pid in servers_of(program):
        os.kill(pid, signal.SIGTERM)


def started_origin(home):
    """The origin the window's own kov-server said it listens at, from its log; None before it did."""
    log = home / ".local/state/kov/kov-server.log"
    found = re.search(r"kov-server listening on (http://\S+)\n", log.read_text()) if log.is_file() else None
    return found.group(1) if found else None


def gateway_answers(origin):
    try:
        with urllib.request.urlopen(f"{origin}/health", timeout=2) as answer:
            return 200 <= answer.status < 300 and b'"kov-server"' in answer.read()
    except (OSError, TypeError):
        return False


def wait_until(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def check_installed_desktop(checks, unpacked, scratch):
    program = unpacked / "usr/bin/kov-desktop"
    server = unpacked / "usr/bin/kov-server"
    home = scratch / "home"
    env = fresh_home_env(home)
    if not checks.check("nothing answers at the service origin before the first window",
                        not gateway_answers(SERVICE_ORIGIN)):
        return
    screen = Screen(1440, 960)
    windows = []
    try:
        first = InstalledWindow(program, env, scratch / "first.log")
        windows.append(first)
        if not checks.check("installed window opens", first.find_window() is not None, first.log_tail()):
            return
        checks.check("installed window paints the page", first.wait_for_page(screen), first.log_tail())
        SCREENSHOT.parent.mkdir(parents=True, exist_ok=True)
        time.sleep(2)
        run("import", "-window", "root", str(SCREENSHOT))
        started = servers_of(server)
        origin = started_origin(home)
        checks.check("the window started the installed kov-server on a port of its own",
                     len(started) == 1 and origin is not None and origin != SERVICE_ORIGIN and gateway_answers(origin),
                     f"{started} {origin}")
        data = home / ".local/share/kov"
        checks.check("the server keeps its data in ~/.local/share/kov", data.is_dir() and any(data.iterdir()))
        log = home / ".local/state/kov/kov-server.log"
        checks.check("the sign-in screen asked the started server for its providers",
                     wait_until(lambda: log.is_file() and "GET /auth/providers 200" in log.read_text(), 10))

        second = InstalledWindow(program, env, scratch / "second.log")
        windows.append(second)
        try:
            second_status = second.process.wait(START_TIMEOUT)
        except subprocess.TimeoutExpired:
            second_status = None
        checks.check("a second start brings the window forward and ends with status 0", second_status == 0,
                     second.log_tail())
        checks.check("the second start leaves the one server running", servers_of(server) == started,
                     servers_of(server))
        checks.check("closing the window ends it with status 0", first.close() == 0, first.log_tail())
        checks.check("the window stopped its server",
                     wait_until(lambda: not servers_of(server), 10) and not gateway_answers(origin), servers_of(server))
    finally:
        for window in windows:
            window.stop()
        stop_servers(server)
        screen.close()


def check_start_failure(checks, unpacked, scratch):
    program = unpacked / "usr/bin/kov-desktop"
    server = unpacked / "usr/bin/kov-server"
    env = fresh_home_env(scratch / "failure-home")
    screen = Screen(1440, 960)
    # A file where the server's data folder should be: kov-server cannot start.
    data = scratch / "failure-home/.local/share"
    data.mkdir(parents=True)
    (data / "kov").write_text("not a folder")
    window = None
    try:
        window = InstalledWindow(program, env, scratch / "failure.log")
        if not checks.check("start failure: the window opens", window.find_window() is not None, window.log_tail()):
            return
        checks.check("start failure: the window shows a page, not a blank window", window.wait_for_page(screen),
                     window.log_tail())
        run("import", "-window", "root", str(FAILURE_SCREENSHOT))
        checks.check("start failure: the reason is told", wait_until(
            lambda: "kov-server завершился при запуске" in window.log.read_text() and
            "kov-server: " in window.log.read_text(), 5), window.log_tail())
        checks.check("start failure: no server is left running", not servers_of(server), servers_of(server))
        checks.check("start failure: the window still closes with status 0", window.close() == 0, window.log_tail())
    finally:
        if window is not None:
            window.stop()
        stop_servers(server)
        screen.close()


# Where the installed window (1440 x 960 at the top left) shows the app's own buttons.
SIGN_IN_BUTTON = (1084, 539)  # «Продолжить с Kov» on the sign-in card
CONNECT_BUTTON = (720, 512)  # «Подключить Yandex Disk» on the storage card
FIRST_LINE = (300, 126)  # the new note's first line
NOTES_BUTTON = (32, 23)  # «Список заметок»
FIRST_CARD = (231, 306)  # the list's first stored note, below the new one
TEXT_ROWS = range(112, 142)  # where that line's text is drawn


def text_extent(screen):
    """The leftmost and rightmost column of dark (ink) pixels on the note's first line, or None."""
    columns = [x for y in TEXT_ROWS for x, pixel in enumerate(screen.row(y, 900))
               if (pixel >> 16) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 450]
    return (min(columns), max(columns)) if columns else None


def check_installed_journey(checks, unpacked, scratch):
    program = unpacked / "usr/bin/kov-desktop"
    server_program = unpacked / "usr/bin/kov-server"
    home = scratch / "journey-home"
    env = fresh_home_env(home)
    email = f"package-{os.getpid()}@example.com"
    words = f"package words {os.getpid()}"
    data = home / ".local/share/kov"
    start = "/auth/kov/start?redirect=" + urllib.parse.quote("kov://app/", safe="")
    server = LocalServer("127.0.0.1", 0, data, program=server_program)
    try:
        status, _, _ = server.submit_form(start, {"email": email, "password": PASSWORD, "mode": "register"})
    finally:
        server.stop()
    if not checks.check("journey: an account to sign in to", status == 303, f"register answered {status}"):
        return
    screen = Screen(1440, 960)
    failure_shot = ROOT / "build/artifacts/package-journey-failed.png"
    try:
        window = InstalledWindow(program, env, scratch / "journey.log")
        try:
            if not checks.check("journey: the installed window shows the sign-in screen",
                                window.find_window() is not None and window.wait_for_page(screen), window.log_tail()):
                return
            time.sleep(2)
            click(*SIGN_IN_BUTTON)
            if not checks.check("journey: a click opens the sign-in form", click_primary_button(screen)):
                run("import", "-window", "root", str(failure_shot))
                return
            click(720, 300)  # the card's lead text: the page has the keyboard
            run("xdotool", "key", "Tab")
            run("xdotool", "type", "--delay", "20", email)
            run("xdotool", "key", "Tab")
            run("xdotool", "type", "--delay", "20", PASSWORD)
            click_primary_button(screen, 5)
            time.sleep(3)
            click(*CONNECT_BUTTON)
            if not checks.check("journey: signed in by a click, a click opens the connect form",
                                click_primary_button(screen)):
                run("import", "-window", "root", str(failure_shot))
                return
            time.sleep(3)
            click(*FIRST_LINE)
            run("xdotool", "type", "--delay", "30", words)
            time.sleep(2.5)  # past the autosave
            written = text_extent(screen)
            run("import", "-window", "root", str(ROOT / "build/artifacts/package-journey.png"))
            checks.check("journey: the words show in the note", written is not None and written[1] - written[0] > 100,
                         str(written))
            checks.check("journey: the window closes with status 0", window.close() == 0, window.log_tail())
        finally:
            window.stop()
        window = InstalledWindow(program, env, scratch / "journey-again.log")
        try:
            shown = None
            if window.find_window() is not None and window.wait_for_page(screen):
                time.sleep(3)
                click(*NOTES_BUTTON)
                time.sleep(1.5)
                click(*FIRST_CARD)
                time.sleep(2.5)
                shown = text_extent(screen)
                run("import", "-window", "root", str(ROOT / "build/artifacts/package-journey-again.png"))
            checks.check("journey: the window opens again on the same words",
                         written is not None and shown is not None and
                         abs(shown[0] - written[0]) <= 6 and abs(shown[1] - written[1]) <= 6,
                         f"written {written}, shown {shown}")
            window.close()
        finally:
            window.stop()
    finally:
        screen.close()
    server = LocalServer("127.0.0.1", 0, data, program=server_program)
    try:
        _, headers, _ = server.submit_form(start, {"email": email, "password": PASSWORD, "mode": "signin"})
        tokens = dict(urllib.parse.parse_qsl((headers.get("Location") or "#").split("#", 1)[1]))
        checks.check("journey: the server holds the words", words in server.notes_text(tokens.get("access_token", "")))
    finally:
        server.stop()


def main():
    results = Path(sys.argv[1])
    deb = ROOT / f"build/package/kov_{project_version()}_amd64.deb"
    checks = Checks()
    scratch = Path(tempfile.mkdtemp(prefix="kov-package-"))
    try:
        if checks.check("package built", deb.is_file(), str(deb)):
            unpacked = scratch / "root"
            status, report = output("dpkg-deb", "-x", str(deb), str(unpacked))
            if checks.check("package unpacks", status == 0, report):
                check_metadata(checks, deb, unpacked)
                check_entry(checks, unpacked)
                check_icons(checks, unpacked)
                check_manuals(checks, unpacked)
                check_user_unit(checks, unpacked)
                check_installed_server(checks, unpacked)
                check_installed_desktop(checks, unpacked, scratch)
                check_start_failure(checks, unpacked, scratch)
                check_installed_journey(checks, unpacked, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    checks.record(results, "package")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
