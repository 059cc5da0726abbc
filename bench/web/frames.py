#!/usr/bin/env python3
"""The game's work per frame in the browser against the desktop game on the same machine.

    bench/web/frames.py WEB_BUILD_FOLDER [--native PROGRAM] [--seconds N]

The page (headless Chromium, its software WebGL) and, with --native, the desktop program in a
window under Xvfb (SDL's software renderer, or --renderer opengl for Mesa's) each play the same session: the home screen, Play,
then a tap in the play area every half second for N seconds (20 by default). Both print the
frame statistics the game keeps (`--frame-stats` in the desktop program, `upwardFrameStats()` in
the page): frame work and frame-to-frame interval, p50/p95/p99/max in ms, and frames over 33 ms.
The page's figures include its start-up frames; the desktop program's include its own.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_test import HOME, IN_GAME, free_port  # noqa: E402
from devtools import Browser  # noqa: E402

WIDTH, HEIGHT = 540, 960
TAP_EVERY = 0.5


def button(state, name):
    for path, rect in state["game"]["buttons"].items():
        if path.endswith(name):
            return rect
    raise SystemExit(f"no button {name} among {list(state['game']['buttons'])}")


def centre(rect):
    x0, y0, x1, y1 = rect
    return (x0 + x1) / 2, (y0 + y1) / 2


def browser_session(build, seconds):
    server = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools", "web", "serve.py"), build,
         "--port", str(free_port())], stdout=subprocess.PIPE, text=True)
    browser = Browser(WIDTH, HEIGHT)
    try:
        url = server.stdout.readline().strip()
        started = time.monotonic()
        browser.navigate(url)
        browser.wait_for("typeof upwardState === 'function' && Module.calledRun === true", 90)
        browser.wait_for("(function(){ var s = upwardState(); return s && s.game && "
                         f"s.game.screen === {HOME} && Object.keys(s.game.buttons).length > 0; }})()",
                         90)
        home = time.monotonic() - started

        def press(x, y):  # screen fractions, y from the bottom
            browser.tap(x * WIDTH, (1 - y) * HEIGHT)

        state = browser.evaluate("upwardState()")
        consent = [r for p, r in state["game"]["buttons"].items()
                   if p.endswith("NonPersonalisedButton")]
        if consent:
            press(*centre(consent[0]))
            browser.wait_for("Object.keys(upwardState().game.buttons).some("
                             "function (p) { return p.endsWith('PlayButton'); })",
                             30)
        press(*centre(button(browser.evaluate("upwardState()"), "PlayButton")))
        browser.wait_for(f"upwardState().game.screen === {IN_GAME}", 30)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            press(0.5, 0.4)
            time.sleep(TAP_EVERY)
        stats = browser.evaluate("upwardFrameStats()")
        return home, stats
    finally:
        browser.close()
        server.terminate()
        server.wait()


def native_session(program, seconds, renderer):
    with tempfile.TemporaryDirectory() as tmp:
        prefs = os.path.join(tmp, "prefs")
        common = [program, "--pref-dir", prefs, "--pref", "AdsConsent=0",
                  "--window", f"{WIDTH}x{HEIGHT}"]
        dump = subprocess.run(common + ["--headless", "--seconds", "3", "--dump"],
                              capture_output=True, text=True, check=True)
        play = centre(button(json.loads(dump.stdout.strip().splitlines()[-1]), "PlayButton"))
        start = 3.0
        lines = [f"{start:.2f} tap {play[0]:.4f} {play[1]:.4f}"]
        t = start + 1.0
        while t < start + 1.0 + seconds:
            lines.append(f"{t:.2f} tap 0.5 0.4")
            t += TAP_EVERY
        script = os.path.join(tmp, "session.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        out = os.path.join(tmp, "frames.json")
        env = dict(os.environ, SDL_RENDER_DRIVER=renderer, SDL_AUDIODRIVER="dummy")
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + common +
                       ["--input", script, "--seconds", f"{t + 0.5:.2f}", "--frame-stats", out],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            return json.load(f)


def line(name, stats):
    def part(kind):
        s = stats[kind]
        return (f"{kind} p50 {s['p50']:.2f} p95 {s['p95']:.2f} p99 {s['p99']:.2f} "
                f"max {s['max']:.1f} over33 {s['over33']}")
    return f"{name}: {stats['frames']} frames; {part('work')}; {part('interval')}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--native")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--renderer", default="software",
                        help="SDL render driver of the desktop program (software, opengl)")
    args = parser.parse_args()
    if args.native and not shutil.which("xvfb-run"):
        raise SystemExit("--native needs xvfb-run (scripts/install-deps --bench)")
    home, stats = browser_session(args.build, args.seconds)
    print(f"browser: home screen {home:.1f} s after navigation")
    print(line("browser", stats))
    if args.native:
        print(line(f"native ({args.renderer})",
                   native_session(args.native, args.seconds, args.renderer)))


if __name__ == "__main__":
    main()
