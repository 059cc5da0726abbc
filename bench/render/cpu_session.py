#!/usr/bin/env python3
"""CPU use of the desktop game in a window under Xvfb, with SDL's software renderer.

    bench/render/cpu_session.py PROGRAM DATA_DIR [--seconds N] [--size WxH ...] [--scene home|play]

For each size and scene the game runs in a window of that size on its own Xvfb display, on the
real clock: "home" leaves the home screen up; "play" presses Play and then taps the play area every
half second. After the start-up (the first 8 s), the process's user and system CPU time are read
from /proc over N seconds (60 by default) and printed as a share of one core, with the frame
statistics the game writes at exit (--frame-stats).

SDL presents a software renderer's picture through an OpenGL texture when it can; under Xvfb that
is Mesa's llvmpipe, whose threads cost more than the game's own drawing. The sessions turn that off
(SDL_FRAMEBUFFER_ACCELERATION=0, the picture goes to the window as it is) unless --gl-present.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

SETTLE = 8.0
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def session(program, data, size, scene, seconds, display, gl_present):
    w, h = size
    with tempfile.TemporaryDirectory() as tmp:
        script = os.path.join(tmp, "input.txt")
        with open(script, "w") as f:
            if scene == "play":
                f.write(f"{SETTLE - 3:.2f} tap 0.5 0.41\n")
                t = SETTLE - 2
                while t < SETTLE + seconds + 5:
                    f.write(f"{t:.2f} tap 0.5 0.5\n")
                    t += 0.5
        stats = os.path.join(tmp, "frames.json")
        env = dict(os.environ, DISPLAY=display, SDL_RENDER_DRIVER="software",
                   SDL_AUDIODRIVER="dummy")
        if not gl_present:
            env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
        args = [program, "--data", data, "--pref-dir", os.path.join(tmp, "prefs"),
                "--pref", "AdsConsent=1", "--window", f"{w}x{h}", "--seconds",
                str(SETTLE + seconds + 1), "--frame-stats", stats, "--input", script]
        p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(SETTLE)
        c0, t0 = cpu_seconds(p.pid), time.monotonic()
        time.sleep(seconds)
        c1, t1 = cpu_seconds(p.pid), time.monotonic()
        p.wait(timeout=60)
        with open(stats) as f:
            frames = json.load(f)
        return 100.0 * (c1 - c0) / (t1 - t0), frames


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("data")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--size", action="append", default=None)
    ap.add_argument("--scene", action="append", choices=["home", "play"], default=None)
    ap.add_argument("--gl-present", action="store_true")
    a = ap.parse_args()
    sizes = [tuple(int(v) for v in s.split("x")) for s in (a.size or ["540x960", "1080x1920"])]
    for i, size in enumerate(sizes):
        display = f":{90 + i}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{size[0] + 64}x{size[1] + 64}x24"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(1.0)
            for scene in a.scene or ["home", "play"]:
                cpu, frames = session(a.program, a.data, size, scene, a.seconds, display, a.gl_present)
                work = frames.get("work", {})
                print(f"{size[0]}x{size[1]} {scene}: {cpu:.1f} % of a core over {a.seconds:.0f} s; "
                      f"frames {frames.get('frames')}, work p50 {work.get('p50')} ms, "
                      f"p95 {work.get('p95')} ms, max {work.get('max')} ms", flush=True)
        finally:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
