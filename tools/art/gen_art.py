#!/usr/bin/python3
"""Writes every picture the program shows into assets/images/ (and the sounds into assets/audio/).

usage: tools/art/gen_art.py [ASSETS_DIR]      (default: the repository's assets/ folder)
Needs Debian's python3-pil (with libimagequant) and, for the sounds, ffmpeg."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import anims  # noqa: E402
import icons  # noqa: E402
import pictures  # noqa: E402
import scenes  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    assets = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets"))
    images = os.path.join(assets, "images")
    start = time.monotonic()
    for part in (icons, pictures, scenes, anims):
        part.write_all(images)
        print(f"{part.__name__}: done at {time.monotonic() - start:.0f} s")
    subprocess.run([os.path.join(here, "sounds.sh"), os.path.join(assets, "audio")], check=True)
    print(f"artwork written to {assets} in {time.monotonic() - start:.0f} s")


if __name__ == "__main__":
    main()
