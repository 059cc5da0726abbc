#!/usr/bin/env python3
"""CPU use of the desktop game in a window under Xvfb, with SDL's software renderer.

    bench/render/cpu_session.py PROGRAM DATA_DIR [--seconds N] [--size WxH ...] [--scene home|play]
                                [--parallel] [--json FILE]

For each size and scene the game runs in a window of that size on its own Xvfb display, on the
real clock: "home" leaves the home screen up; "play" presses Play and then taps every half second
low in the play area, where the result screen has its Retry button, so that a run that ends starts
again and the session stays in play (at 9:16; other shapes put Retry elsewhere). After the start-up (the first 8 s), the process's user and system CPU time are read
from /proc over N seconds (60 by default) and printed as a share of one core, with the frame
statistics the game writes at exit (--frame-stats): frames, and for frame work and for the
interval from frame to frame p50, p95, p99, max (ms) and over33. The machine's load average is
printed before and after, since other work on the machine slows the frames down.

--parallel runs every session at the same time, each on its own display, so four 10-minute
sessions take 10 minutes; --json also writes the figures to a file.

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
import threading
import time

SETTLE = 8.0
# A tap here climbs during a run and presses Retry on the result screen of a 9:16 window.
RETRY_Y = 0.21
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def session(program, data, size, scene, seconds, display, gl_present):
    w, h = size
    with tempfile.TemporaryDirectory(prefix="upward-cpu-") as tmp:
        script = os.path.join(tmp, "input.txt")
        with open(script, "w") as f:
            if scene == "play":
                f.write(f"{SETTLE - 3:.2f} tap 0.5 0.41\n")
                t = SETTLE - 2
                while t < SETTLE + seconds + 5:
                    f.write(f"{t:.2f} tap 0.5 {RETRY_Y}\n")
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
        try:
            time.sleep(SETTLE)
            c0, t0 = cpu_seconds(p.pid), time.monotonic()
            time.sleep(seconds)
            c1, t1 = cpu_seconds(p.pid), time.monotonic()
            p.wait(timeout=60)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        with open(stats) as f:
            frames = json.load(f)
        return 100.0 * (c1 - c0) / (t1 - t0), frames


def figures(h):
    return (f"p50 {h.get('p50')} p95 {h.get('p95')} p99 {h.get('p99')} max {h.get('max')} ms, "
            f"over33 {h.get('over33')}")


def run_on_display(index, size, scenes, a, results, lock):
    display = f":{90 + index}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{size[0] + 64}x{size[1] + 64}x24"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        for scene in scenes:
            cpu, frames = session(a.program, a.data, size, scene, a.seconds, display, a.gl_present)
            with lock:
                results.append({"size": f"{size[0]}x{size[1]}", "scene": scene, "cpu": round(cpu, 1),
                                "seconds": a.seconds, "frameStats": frames})
                print(f"{size[0]}x{size[1]} {scene}: {cpu:.1f} % of a core over {a.seconds:.0f} s; "
                      f"frames {frames.get('frames')}; work {figures(frames.get('work', {}))}; "
                      f"interval {figures(frames.get('interval', {}))}", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("data")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--size", action="append", default=None)
    ap.add_argument("--scene", action="append", choices=["home", "play"], default=None)
    ap.add_argument("--gl-present", action="store_true")
    ap.add_argument("--parallel", action="store_true")
    ap.add_argument("--json")
    a = ap.parse_args()
    sizes = [tuple(int(v) for v in s.split("x")) for s in (a.size or ["540x960", "1080x1920"])]
    scenes = a.scene or ["home", "play"]
    # Each session its own display: a window's size and what it shows stay its own.
    jobs = [(size, [scene]) for size in sizes for scene in scenes] if a.parallel else \
        [(size, scenes) for size in sizes]
    results, lock = [], threading.Lock()
    before = load()
    print(f"load average (1 min) before: {before:.1f}", flush=True)
    threads = [threading.Thread(target=run_on_display, args=(i, size, sc, a, results, lock))
               for i, (size, sc) in enumerate(jobs)]
    for t in threads:
        t.start()
        if not a.parallel:
            t.join()
    for t in threads:
        t.join()
    after = load()
    print(f"load average (1 min) after: {after:.1f}", flush=True)
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"loadBefore": before, "loadAfter": after, "sessions": results}, f, indent=1)
    return 0 if len(results) == sum(len(sc) for _, sc in jobs) else 1


if __name__ == "__main__":
    sys.exit(main())
