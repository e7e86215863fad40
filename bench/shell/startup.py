"""Measures kov-desktop's start-up (run by ./run inside a virtual X display).

Each run starts the test build (the shipped program plus a page script) on a
fresh data folder. The page script reports when the page's navigation started
(performance.timeOrigin) and its first contentful paint, both as absolute times
set against the moment just before the process was spawned. After the last run's
paint the program idles for a while and the resident memory of the shell and
of the web view's helper processes is read from /proc.
"""

import json
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "shell/tests"))
from desktop_harness import DESKTOP_TEST, Desktop, ReportServer, run  # noqa: E402

RUNS = 7
IDLE_SECONDS = 5

PAINT_SCRIPT = """(() => {
  const origin = %s;
  new PerformanceObserver((list, observer) => {
    const paint = list.getEntries().find((entry) => entry.name === 'first-contentful-paint');
    if (!paint) return;
    observer.disconnect();
    fetch(origin + '/report', { method: 'POST',
      body: JSON.stringify({ kind: 'paint', navigation: performance.timeOrigin,
                            at: performance.timeOrigin + paint.startTime }) });
  }).observe({ type: 'paint', buffered: true });
})();"""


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


def summary(values):
    return {"median": round(statistics.median(values)), "min": round(min(values)), "max": round(max(values))}


def main():
    out = Path(sys.argv[1])
    server = ReportServer()
    scratch = Path(tempfile.mkdtemp(prefix="kov-shell-bench-"))
    script = PAINT_SCRIPT % json.dumps(server.origin)
    timings = []
    navigations = []
    memory = {}
    try:
        for index in range(RUNS):
            spawned = time.time() * 1000
            desktop = Desktop(DESKTOP_TEST, scratch / f"run-{index}", script)
            try:
                desktop.find_window()
                paint = server.wait_for("paint")
                if paint is None:
                    raise RuntimeError("no paint reported: " + desktop.log_tail())
                timings.append(paint["at"] - spawned)
                navigations.append(paint["navigation"] - spawned)
                if index == RUNS - 1:
                    time.sleep(IDLE_SECONDS)
                    helpers = run("pgrep", "-P", str(desktop.process.pid)).split()
                    pids = [desktop.process.pid, *map(int, helpers)]
                    memory = {
                        "shell_rss_kib": kib(desktop.process.pid, "VmRSS"),
                        "total_rss_kib": sum(kib(pid, "VmRSS") for pid in pids),
                        "total_pss_kib": sum(kib(pid, "Pss") for pid in pids),
                        "processes": len(pids),
                    }
                desktop.close()
            finally:
                desktop.stop()
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    result = {
        "name": "shell-startup",
        "runs": RUNS,
        "first_paint_ms": summary(timings),
        "navigation_start_ms": summary(navigations),
        "idle_after_s": IDLE_SECONDS,
        **memory,
    }
    (out / "shell-startup.json").write_text(json.dumps(result, indent=2) + "\n")
    print(json.dumps(result, indent=2))


if __name__ == "__main__":
    main()
