#!/usr/bin/env python3
"""Makes the promotion video the demo server serves (tools/promoserver/promo.mp4) from the game's
own art: Skipper climbing through a starry sky, two seconds that loop. Each frame is an SVG built
here around the committed character sprites and rasterised and encoded by ffmpeg (Debian's
ffmpeg reads SVG through librsvg).

    python3 tools/promoserver/make_promo_video.py

The output is committed, so tests and the server need no ffmpeg; run this again after changing
the art or this file.
"""
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "..", "content"))
OUT = os.path.join(HERE, "promo.mp4")
SIZE = 240
FPS = 15
FRAMES = 30


def sprite(name):
    with open(os.path.join(CONTENT, "Sprites", name + ".svg"), encoding="utf-8") as f:
        return f.read()


def nested(svg_text, x, y, w, h):
    """The sprite as an <svg> element placed in the box, keeping its own viewBox."""
    svg_text = re.sub(r"<\?xml[^>]*>", "", svg_text).strip()
    head_end = svg_text.index(">")
    head = svg_text[:head_end]
    head = re.sub(r'\s(width|height|x|y)="[^"]*"', "", head)
    if "viewBox" not in head:
        raise SystemExit("sprite without a viewBox")
    return f'{head} x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}"{svg_text[head_end:]}'


def frame(i, climb_a, climb_b, emblem):
    t = i / FRAMES
    rnd = random.Random(7)
    stars = []
    for _ in range(28):
        sx, sy = rnd.uniform(0, SIZE), rnd.uniform(0, SIZE)
        # The sky scrolls down as the character climbs, and wraps.
        sy = (sy + t * SIZE) % SIZE
        stars.append(f'<circle cx="{sx:.1f}" cy="{sy:.1f}" r="{rnd.choice([1.2, 1.8, 2.4])}" fill="#FFF4C8"/>')
    bob = math.sin(t * 2 * math.pi) * 18
    body = climb_a if (i // 3) % 2 == 0 else climb_b
    character = nested(body, SIZE / 2 - 55, 70 + bob, 110, 130)
    badge = nested(emblem, 10, 10, 54, 54)
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#070B22"/><stop offset="1" stop-color="#34357E"/></linearGradient></defs>
<rect width="{SIZE}" height="{SIZE}" fill="url(#bg)"/>
{''.join(stars)}
<rect x="{SIZE / 2 - 2}" y="0" width="4" height="{SIZE}" fill="#8A6A48" opacity="0.7"/>
{character}
{badge}
</svg>
'''


def main():
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        sys.exit("make_promo_video: needs ffmpeg (scripts/install-deps --bench)")
    climb_a = sprite("Characters/Skipper/climb_a")
    climb_b = sprite("Characters/Skipper/climb_b")
    emblem = sprite("UI/emblem")
    with tempfile.TemporaryDirectory() as work:
        for i in range(FRAMES):
            with open(os.path.join(work, f"f{i:03d}.svg"), "w", encoding="utf-8") as f:
                f.write(frame(i, climb_a, climb_b, emblem))
        subprocess.run([ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-framerate", str(FPS),
                        "-i", os.path.join(work, "f%03d.svg"),
                        # H.264's baseline profile: what libmpv and every browser's <video> play.
                        "-c:v", "libx264", "-profile:v", "baseline", "-crf", "26", "-threads", "1",
                        "-movflags", "+faststart", "-pix_fmt", "yuv420p", "-an", "-map_metadata", "-1", "-fflags", "+bitexact",
                        "-flags", "+bitexact", OUT], check=True)
    print(f"{OUT}: {os.path.getsize(OUT)} bytes")


if __name__ == "__main__":
    main()
