#!/usr/bin/env python3
"""Rasterises SVG files with cairosvg, independently of the game, for the sprite fidelity test.

Reads a list of jobs, one a line: SVG-FILE <tab> WIDTH <tab> HEIGHT <tab> PNG-FILE.
Exits non-zero (naming the file) when a sprite cannot be drawn.
"""
import sys

import cairosvg


def main() -> int:
    with open(sys.argv[1], encoding="utf-8") as jobs:
        for line in jobs:
            line = line.rstrip("\n")
            if not line:
                continue
            svg, width, height, png = line.split("\t")
            with open(svg, "rb") as f:
                data = f.read()
            try:
                # No url: the sprite is read as bytes, so nothing outside it is fetched.
                cairosvg.svg2png(bytestring=data, write_to=png,
                                 output_width=int(width), output_height=int(height))
            except Exception as e:  # noqa: BLE001 - any failure names the sprite
                print(f"{svg}: {e}", file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
