#!/usr/bin/env python3
"""Cold start of quorin against a bare Qt Quick window, alternating runs in one session.

Run from the build folder under a display (the test command's xvfb-run, or your desktop):
    xvfb-run -a -s '-screen 0 1920x1080x24' python3 ../bench/cold_start.py [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
binary = os.path.join(os.getcwd(), "bench", "bench_cold_start")
if not os.path.exists(binary):
    sys.exit(f"{binary} not found: run from the build folder")


def once(mode):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_CONFIG_HOME=home, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "xcb"))
        start = time.time() * 1000
        out = subprocess.run([binary, mode], env=env, capture_output=True, text=True, timeout=60).stdout
    for line in out.splitlines():
        if line.startswith("first-frame-epoch-ms "):
            return int(line.split()[1]) - start
    raise RuntimeError(f"{mode}: no first frame reported")


once("bare"), once("app")  # warm the file cache, as a second start on a real machine would
app, bare = [], []
for _ in range(runs):
    bare.append(once("bare"))
    app.append(once("app"))
ratios = [a / b for a, b in zip(app, bare)]
print(f"runs: {runs}")
print(f"bare window  ms: min {min(bare):.0f}  median {statistics.median(bare):.0f}  max {max(bare):.0f}")
print(f"quorin login ms: min {min(app):.0f}  median {statistics.median(app):.0f}  max {max(app):.0f}")
print(f"ratio (pairwise) median {statistics.median(ratios):.2f}  min {min(ratios):.2f}  max {max(ratios):.2f}")
