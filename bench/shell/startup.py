"""Measures kov-desktop's cold start and its close (run by ./run inside a
virtual X display, in a network namespace of its own where it can).

Each run starts the test build (the shipped program plus a page script and its
start-up marks on stderr) on a fresh data folder, in two series: with
kov-server already answering on the front end's service origin as `make run`
does, and with nothing there, so that the window starts its own server on a
free port. It takes the time from the process's spawn to:
  window mapped, web process ready, page committed  (the shell's marks)
  DOMContentLoaded, first contentful paint           (the page's own timing)
  first non-blank frame                              (screen captures: the window
                                                      shows the painted page)
and the CPU time all its processes used up to that frame (the measure that
depends least on the machine's other load, which the result also records),
then sends a close request with nothing to save (the sign-in page) and takes
the time until the process has ended, its own server stopped with it.
After the last run the program idles on the sign-in page for a while and the
proportional and resident memory of all its processes is read from /proc.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "shell/tests"))
from desktop_harness import DESKTOP_TEST, ROOT, Desktop, ReportServer, Screen, shows_page  # noqa: E402

RUNS = 5
FRAME_TIMEOUT = 180  # a start far slower than the goal still gets measured
IDLE_SECONDS = 5
SERVICE = "127.0.0.1:8790"  # the service origin the front end is built with by default
MOMENTS = ["window-mapped", "web-process-ready", "page-committed", "dom-content-loaded", "first-contentful-paint",
           "first-non-blank-frame"]
# Not a moment: the CPU time of all the program's processes up to its first frame,
# which, unlike the moments, hardly depends on what else the machine runs.
COST = "cpu-time-to-first-frame"
# Not from the spawn: from the close request to the process's end.
CLOSE = "close-with-nothing-pending"

PAGE_SCRIPT = """(() => {
  const origin = %s;
  new PerformanceObserver((list, observer) => {
    const paint = list.getEntries().find((entry) => entry.name === 'first-contentful-paint');
    if (!paint) return;
    observer.disconnect();
    const navigation = performance.getEntriesByType('navigation')[0];
    const at = (offset) => performance.timeOrigin + offset;
    const report = () => fetch(origin + '/report', { method: 'POST', body: JSON.stringify({ kind: 'page',
      'dom-content-loaded': at(navigation.domContentLoadedEventStart), 'first-contentful-paint': at(paint.startTime) }) });
    if (navigation.domContentLoadedEventStart > 0) report();
    else document.addEventListener('DOMContentLoaded', () => setTimeout(report), { once: true });
  }).observe({ type: 'paint', buffered: true });
})();"""


def service_answers():
    try:
        urllib.request.urlopen(f"http://{SERVICE}/auth/providers", timeout=1).close()
        return True
    except OSError:
        return False


def start_service(scratch):
    """kov-server on the service origin, unless one answers there already; returns its process or None."""
    if service_answers():
        return None
    server = subprocess.Popen([str(ROOT / "build/bin/kov-server"), "--listen", SERVICE, "--data-dir",
                               str(scratch / "service"), "--web-root", str(ROOT / "web/dist")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not service_answers():
        if server.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("kov-server did not start")
        time.sleep(0.1)
    return server


def descendants(pid):
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    return [found for child in map(int, children) for found in (child, *descendants(child))]


def kib(pid, field):
    """A field of /proc/PID/status or smaps_rollup, in KiB (0 if the process is gone)."""
    for name in ("status", "smaps_rollup"):
        try:
            for line in Path(f"/proc/{pid}/{name}").read_text().splitlines():
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        except OSError:
            return 0
    return 0


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def cpu_ms(pids):
    """User and system CPU time the processes have used so far, in milliseconds."""
    total = 0
    for pid in pids:
        try:
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total * 1000 / os.sysconf("SC_CLK_TCK")


def first_page_frame(desktop, screen):
    """Milliseconds from spawn to the first capture that shows the painted page,
    and the CPU time all of the program's processes had used by then."""
    deadline = time.monotonic() + FRAME_TIMEOUT
    while time.monotonic() < deadline and desktop.process.poll() is None:
        counts = screen.colours()
        if shows_page(counts):
            at = time.time() * 1000 - desktop.spawned
            return at, cpu_ms([desktop.process.pid, *descendants(desktop.process.pid)])
    raise RuntimeError("the page never showed: " + desktop.log_tail())


def one_run(scratch, index, server, screen, script):
    desktop = Desktop(DESKTOP_TEST, scratch / f"run-{index}", script)
    try:
        frame, cpu = first_page_frame(desktop, screen)
        page = server.wait_for("page", FRAME_TIMEOUT)
        if page is None:
            raise RuntimeError("the page reported no paint: " + desktop.log_tail())
        moments = desktop.marks()
        moments.update({name: page[name] - desktop.spawned for name in ("dom-content-loaded", "first-contentful-paint")})
        moments["first-non-blank-frame"] = frame
        moments["cpu-time-to-first-frame"] = cpu
        memory = None
        if index == RUNS - 1:
            time.sleep(IDLE_SECONDS)
            pids = [desktop.process.pid, *descendants(desktop.process.pid)]
            memory = {
                "pss_kib": sum(kib(pid, "Pss") for pid in pids),
                "rss_kib": sum(kib(pid, "VmRSS") for pid in pids),
                "processes": {f"{process_name(pid)}[{pid}]": kib(pid, "Pss") for pid in pids},
            }
        desktop.find_window()
        _, seconds = desktop.close()
        moments[CLOSE] = seconds * 1000
        return moments, memory
    finally:
        desktop.stop()


def series(scratch, label, server, screen):
    """RUNS runs; returns their table and the idle memory after the last."""
    runs = []
    memory = {}
    for index in range(RUNS):
        moments, idle = one_run(scratch / label, index, server, screen, PAGE_SCRIPT % json.dumps(server.origin))
        runs.append(moments)
        memory = idle or memory
        print(f"{label} run {index + 1}: " +
              ", ".join(f"{name} {moments.get(name, float('nan')):.0f}" for name in [*MOMENTS, CLOSE]), flush=True)
    table = {}
    for name in [*MOMENTS, COST, CLOSE]:
        values = [run[name] for run in runs if name in run]
        table[name] = {"median_ms": round(statistics.median(values)), "worst_ms": round(max(values))} if values else None
    return table, memory


def main():
    out = Path(sys.argv[1])
    scratch = Path(tempfile.mkdtemp(prefix="kov-shell-bench-"))
    server = ReportServer()
    screen = Screen(1440, 960)
    results = {}
    try:
        service = start_service(scratch)
        try:
            results["server-running"] = series(scratch, "server-running", server, screen)
        finally:
            if service is not None:
                service.terminate()
                service.wait()
        if not service_answers():
            results["own-server"] = series(scratch, "own-server", server, screen)
    finally:
        screen.close()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    result = {"name": "shell-startup", "runs": RUNS, "load_average": os.getloadavg()[0],
              "from_spawn_to": {label: table for label, (table, _) in results.items()},
              "idle_after_s": IDLE_SECONDS, "idle_memory": {label: memory for label, (_, memory) in results.items()}}
    (out / "shell-startup.json").write_text(json.dumps(result, indent=2) + "\n")
    for label, (table, memory) in results.items():
        print(f"\n{label}: {'from process start to':<26}{'median ms':>10}{'worst ms':>10}")
        for name, row in table.items():
            print(f"{'':<{len(label) + 2}}{name:<26}{row['median_ms'] if row else '-':>10}{row['worst_ms'] if row else '-':>10}")
        print(f"idle on the sign-in page: PSS {memory['pss_kib'] / 1024:.0f} MiB, RSS {memory['rss_kib'] / 1024:.0f} MiB"
              f" over {len(memory['processes'])} processes")


if __name__ == "__main__":
    main()
