#!/usr/bin/env python3
"""Start-up and memory of quorin's sign-in screen against a bare Qt Quick window.

Both programs are started the same way, alternating, in one session: a fresh settings folder,
the same display, the same render loop and graphics API, the scene graph's render-loop log on.
  first frame: wall-clock time from spawning the process to the render loop's report of the
               first frame it rendered (read from the pipe as it arrives; the same for both);
  memory:      VmRSS and RssAnon from /proc/PID/status, `settle` seconds after the start.
quorin is given a service address where nothing listens, so it stays on the sign-in screen
with nothing arriving. The bare window is bench/bare_window (it links only Qt Quick).

Run from the build folder under a display:
    xvfb-run -a -s '-screen 0 1920x1080x24' python3 ../bench/startup_memory.py [runs] [settle-seconds]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
settle = float(sys.argv[2]) if len(sys.argv) > 2 else 8.0
build = os.getcwd()
programs = {
    "bare": [os.path.join(build, "bench", "bare_window", "bench_bare_window")],
    "quorin": [os.path.join(build, "src", "quorin"), "--service-url", "https://127.0.0.1:9",
               "--network-check-host", "localhost"],
}
for command in programs.values():
    if not os.path.exists(command[0]):
        sys.exit(f"{command[0]} not found: build it and run from the build folder")


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def once(name):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_CONFIG_HOME=home, QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true",
                   QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "xcb"))
        env.pop("QT_MESSAGE_PATTERN", None)
        first = []
        start = time.monotonic()
        process = subprocess.Popen(programs[name], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

        def read():
            for raw in process.stdout:
                if not first and b"renderloop" in raw and b"rendered" in raw:
                    first.append(time.monotonic() - start)
        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        time.sleep(max(0.0, settle - (time.monotonic() - start)))
        rss, anon = status_kb(process.pid, "VmRSS"), status_kb(process.pid, "RssAnon")
        process.kill()
        process.wait()
        reader.join(5)
    if not first:
        raise RuntimeError(f"{name}: no frame reported within {settle} s")
    return first[0] * 1000, rss / 1024, anon / 1024


once("bare"), once("quorin")  # warm the file cache, as a second start on a real machine would
results = {"bare": [], "quorin": []}
for _ in range(runs):
    for name in ("bare", "quorin"):
        results[name].append(once(name))


def median(name, index):
    return statistics.median(r[index] for r in results[name])


print(f"runs: {runs} alternating, memory read {settle:.0f} s after start")
print(f"{'':22}{'bare window':>14}{'quorin sign-in':>16}{'ratio':>8}")
for label, index, unit in (("first frame", 0, "ms"), ("resident", 1, "MB"), ("resident anonymous", 2, "MB")):
    b, q = median("bare", index), median("quorin", index)
    print(f"{label + ' (' + unit + ')':22}{b:14.0f}{q:16.0f}{q / b:8.2f}")

# The machine-readable lines bench/run reads: every run's value, quorin's against the bare window's of the same pair.
for name, index, unit in (("startup_first_frame", 0, "ms"), ("signin_memory", 1, "MB"), ("signin_memory_anon", 2, "MB")):
    ours = ",".join(f"{r[index]:.6g}" for r in results["quorin"])
    anchor = ",".join(f"{r[index]:.6g}" for r in results["bare"])
    print(f"BENCH name={name} unit={unit} ours={ours} anchor={anchor}", file=sys.stderr)
