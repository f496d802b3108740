#!/usr/bin/python3
"""Builds the program's font files from the system's Noto Sans CJK and DSEG7 fonts.

The screens ask for the families "HARMONYOS_REGULAR", "HARMONYOS_BOLD" and "DIGITA" (and for two
other names of the same two faces, which the program maps onto them). A plain family substitution
to the system's Noto would map the bold name onto the regular face and lose the weight, so each face
gets a real font file carrying its own name:
the Simplified Chinese face is taken out of the Noto collection, cut down to the characters a
classroom screen shows (anything else falls back per glyph to the system Noto at run time, which
keeps start-up fast) and renamed.

usage: build_fonts.py OUT_DIR [--regular TTC] [--bold TTC] [--digits TTF]
"""

import argparse
import io
import os
import sys
import time

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

SOURCE_FACE = "Noto Sans CJK SC"

# (family written into the file, source weight, style name)
# One file per face: the screens' other names for the same faces ("HarmonyOS Sans",
# "HarmonyOS Sans Bold") are aliases the program sets up, so each face is read and cached once.
CJK_FAMILIES = [
    ("HARMONYOS_REGULAR", "regular", "Regular"),
    ("HARMONYOS_BOLD", "bold", "Bold"),
]
DIGIT_FAMILY = "DIGITA"

# Name records kept from the source: copyright, version, trademark, manufacturer, designer,
# description, vendor and designer links, licence and licence link.
KEPT_NAME_IDS = {0, 5, 7, 8, 9, 10, 11, 12, 13, 14}


def common_characters():
    """Code points every face keeps: Latin text, punctuation, symbols and the GB2312 set."""
    points = set(range(0x20, 0x7F))  # ASCII
    points.update(range(0xA0, 0x100))  # Latin-1 supplement
    points.update(range(0x2000, 0x2070))  # general punctuation (…, •, ‰, quotes)
    points.update(range(0x2190, 0x2200))  # arrows
    points.update(range(0x2460, 0x2500))  # circled numbers
    points.update(range(0x25A0, 0x2600))  # geometric shapes (●, ○, ■)
    points.update(range(0x3000, 0x3040))  # CJK symbols and punctuation
    points.update(range(0xFF00, 0xFFF0))  # half- and full-width forms
    for high in range(0xA1, 0xFF):
        for low in range(0xA1, 0xFF):
            try:
                text = bytes((high, low)).decode("gb2312")
            except UnicodeDecodeError:
                continue
            points.update(ord(ch) for ch in text)
    return points


def pick_face(collection_path):
    collection = TTCollection(collection_path, lazy=True)
    for font in collection.fonts:
        name = font["name"]
        family = name.getDebugName(16) or name.getDebugName(1)
        if family == SOURCE_FACE:
            return font
    raise SystemExit(f"{collection_path}: no face named {SOURCE_FACE!r}")


def subset_face(collection_path, unicodes):
    font = pick_face(collection_path)
    options = subset.Options()
    options.layout_features = ["*"]  # keep vertical forms, proportional punctuation and the rest
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.hinting = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    # Bounding boxes of the full face still enclose every kept glyph; recomputing them by
    # interpreting every outline would triple the run time.
    font.recalcBBoxes = False
    buffer = io.BytesIO()
    font.save(buffer)
    return buffer.getvalue()


def postscript_name(family, style):
    cleaned = "".join(ch for ch in family if ch.isalnum() or ch in "-_")
    return f"{cleaned}-{style}"[:63]


def rename(font, family, style):
    """Gives the face one family name everywhere a font reader may look for it."""
    name_table = font["name"]
    kept = [rec for rec in name_table.names if rec.nameID in KEPT_NAME_IDS]
    name_table.names = kept
    full = family if style == "Regular" or family.endswith(style) else f"{family} {style}"
    ps_name = postscript_name(family, style)
    version = name_table.getDebugName(5) or "Version 1.0"
    records = {
        1: family,
        2: style,
        3: f"{ps_name};{version}",
        4: full,
        6: ps_name,
        16: family,
        17: style,
    }
    for name_id, text in records.items():
        name_table.setName(text, name_id, 3, 1, 0x409)  # Windows, Unicode BMP, en-US
        name_table.setName(text, name_id, 1, 0, 0)  # Macintosh, Roman, English
    if "CFF " in font:
        cff = font["CFF "].cff
        old = cff.fontNames[0]
        cff.fontNames = [ps_name]
        top = cff.topDictIndex[0]
        if hasattr(top, "FullName"):
            top.FullName = full
        if hasattr(top, "FamilyName"):
            top.FamilyName = family
        del old
    # Only one face per family is shipped, so each file describes itself as that family's
    # regular-or-bold member by its real weight.
    os2 = font["OS/2"]
    bold = style == "Bold"
    os2.usWeightClass = 700 if bold else 400
    os2.fsSelection &= ~((1 << 0) | (1 << 5) | (1 << 6))
    os2.fsSelection |= (1 << 5) if bold else (1 << 6)
    head = font["head"]
    head.macStyle = (head.macStyle & ~0x1) | (0x1 if bold else 0)


def write_family(data, family, style, out_dir, suffix):
    font = TTFont(io.BytesIO(data), recalcBBoxes=False)
    rename(font, family, style)
    path = os.path.join(out_dir, f"{family}.{suffix}")
    tmp = path + ".part"
    font.save(tmp)
    os.replace(tmp, path)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("--regular", default="/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
    parser.add_argument("--bold", default="/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc")
    parser.add_argument("--digits", default="/usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf")
    args = parser.parse_args()

    start = time.monotonic()
    os.makedirs(args.out_dir, exist_ok=True)
    unicodes = common_characters()
    sources = {"regular": args.regular, "bold": args.bold}
    subsets = {weight: subset_face(path, unicodes) for weight, path in sources.items()}
    written = [write_family(subsets[weight], family, style, args.out_dir, "otf")
               for family, weight, style in CJK_FAMILIES]
    with open(args.digits, "rb") as handle:
        written.append(write_family(handle.read(), DIGIT_FAMILY, "Regular", args.out_dir, "ttf"))
    elapsed = time.monotonic() - start
    for path in written:
        print(f"  {os.path.basename(path)}: {os.path.getsize(path) // 1024} KiB")
    print(f"fonts: {len(unicodes)} code points, {len(written)} files in {elapsed:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
