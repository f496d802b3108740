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
        [--cpus 0,1] [--also NAME=PATH]...
  --cpus LIST    starts both programs bound to these processors (the display server is not), as on a
                 machine with that many: the software rasteriser and Qt's thread pool size themselves to
                 the processors a process may use. Its figures are named with a suffix, e.g. _2cpu.
  --also NAME=PATH  another build of quorin (the program before a change, say) as one more side, started
                 the same way in the same alternation.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("runs", nargs="?", type=int, default=5)
parser.add_argument("settle", nargs="?", type=float, default=8.0)
parser.add_argument("--cpus", default="", help="comma-separated processor numbers both programs are bound to")
parser.add_argument("--also", action="append", default=[], metavar="NAME=PATH", help="another quorin build")
options = parser.parse_args()
runs, settle = options.runs, options.settle
cpus = {int(c) for c in options.cpus.split(",") if c.strip()}
if not cpus <= os.sched_getaffinity(0):
    sys.exit(f"--cpus {options.cpus}: this process may use only processors "
             f"{','.join(map(str, sorted(os.sched_getaffinity(0))))}")
suffix = f"_{len(cpus)}cpu" if cpus else ""
build = os.getcwd()
QUORIN_ARGS = ["--service-url", "https://127.0.0.1:9", "--network-check-host", "localhost"]
programs = {
    "bare": [os.path.join(build, "bench", "bare_window", "bench_bare_window")],
    "quorin": [os.path.join(build, "src", "quorin")] + QUORIN_ARGS,
}
for item in options.also:
    name, _, path = item.partition("=")
    if not name or not path or name in programs:
        sys.exit(f"--also takes NAME=PATH with a new name: {item}")
    programs[name] = [os.path.abspath(path)] + QUORIN_ARGS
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
        bind = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
        process = subprocess.Popen(programs[name], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   preexec_fn=bind)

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


for name in programs:
    once(name)  # warm the file cache, as a second start on a real machine would
results = {name: [] for name in programs}
for _ in range(runs):
    for name in programs:
        results[name].append(once(name))


def median(name, index):
    return statistics.median(r[index] for r in results[name])


bound = f", both bound to processors {options.cpus}" if cpus else ""
print(f"runs: {runs} alternating, memory read {settle:.0f} s after start{bound}")
others = [name for name in programs if name not in ("bare", "quorin")]
print(f"{'':22}{'bare window':>14}{'quorin sign-in':>16}{'ratio':>8}" + "".join(f"{n:>16}{'ratio':>8}" for n in others))
for label, index, unit in (("first frame", 0, "ms"), ("resident", 1, "MB"), ("resident anonymous", 2, "MB")):
    b = median("bare", index)
    line = f"{label + ' (' + unit + ')':22}{b:14.0f}"
    for name in ["quorin"] + others:
        q = median(name, index)
        line += f"{q:16.0f}{q / b:8.2f}"
    print(line)

# The machine-readable lines bench/run reads: every run's value, quorin's against the bare window's of the same pair.
for name, index, unit in (("startup_first_frame", 0, "ms"), ("signin_memory", 1, "MB"), ("signin_memory_anon", 2, "MB")):
    ours = ",".join(f"{r[index]:.6g}" for r in results["quorin"])
    anchor = ",".join(f"{r[index]:.6g}" for r in results["bare"])
    print(f"BENCH name={name}{suffix} unit={unit} ours={ours} anchor={anchor}", file=sys.stderr)
