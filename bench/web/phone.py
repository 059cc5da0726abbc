#!/usr/bin/env python3
"""The page as a phone plays it: frame rate in headless Chromium emulating a phone's screen.

    bench/web/phone.py WEB_BUILD_FOLDER [--scale 3] [--throttle 4] [--seconds 30]
                       [--size 390x844] [--repeat 1]

Emulates a touch phone of the given CSS size and device scale factor (Chromium draws with its
software WebGL, SwiftShader), throttles the page's processor by the given factor, opens the
page, answers the consent panel, presses Play and taps every half second while the run lasts.
The game's frame statistics are started again when the run begins, so the figures are of play
alone: frames per second over the wall time, and the game's frame-to-frame interval and frame
work, p50/p95/p99 in ms. Also prints the canvas's pixel size and the machine's load average, since
the figures depend on what else the machine is doing.
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_test import HOME, IN_GAME, free_port  # noqa: E402
from devtools import Browser  # noqa: E402

TAP_EVERY = 0.5


def centre(rect):
    x0, y0, x1, y1 = rect
    return (x0 + x1) / 2, (y0 + y1) / 2


def find(state, name):
    for path, rect in state["game"]["buttons"].items():
        if path.endswith(name):
            return rect
    return None


def session(url, width, height, scale, throttle, seconds):
    browser = Browser(width, height)
    try:
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=scale, mobile=True)
        browser.navigate(url)
        browser.wait_for("typeof upwardState === 'function' && Module.calledRun === true", 120)
        browser.wait_for("(function(){ var s = upwardState(); return s && s.game && "
                         f"s.game.screen === {HOME} && Object.keys(s.game.buttons).length > 0; }})()",
                         120)

        def press(x, y):  # screen fractions, y from the bottom
            browser.tap(x * width, (1 - y) * height)

        consent = find(browser.evaluate("upwardState()"), "NonPersonalisedButton")
        if consent:
            press(*centre(consent))
            browser.wait_for("Object.keys(upwardState().game.buttons).some("
                             "function (p) { return p.endsWith('PlayButton'); })", 30)
        play = find(browser.evaluate("upwardState()"), "PlayButton")
        if play is None:
            raise SystemExit("no Play button on the home screen")
        if throttle > 1:
            browser.call("Emulation.setCPUThrottlingRate", rate=throttle)
        press(*centre(play))
        browser.wait_for(f"upwardState().game.screen === {IN_GAME}", 60)
        canvas = browser.evaluate("[canvas.width, canvas.height]")
        # An older page cannot start its statistics again: its frame count is taken from here,
        # its percentiles include its start-up.
        whole = not browser.evaluate("typeof Module._upward_frame_stats_reset === 'function'")
        first = browser.evaluate("upwardFrameStats()")["frames"] if whole else 0
        if not whole:
            browser.evaluate("Module.ccall('upward_frame_stats_reset', null, [], [])")
        started = time.monotonic()
        end = started + seconds
        while time.monotonic() < end:
            press(0.5, 0.4)
            time.sleep(TAP_EVERY)
        stats = browser.evaluate("upwardFrameStats()")
        elapsed = time.monotonic() - started
        stats["frames"] -= first
        stats["whole"] = whole
        return canvas, stats, elapsed
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--scale", type=float, default=3.0, help="device scale factor")
    parser.add_argument("--throttle", type=float, default=4.0, help="processor slow-down")
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--size", default="390x844", help="CSS pixels, WIDTHxHEIGHT")
    parser.add_argument("--repeat", type=int, default=1)
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    server = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools", "web", "serve.py"), args.build,
         "--port", str(free_port())], stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        for _ in range(args.repeat):
            load = os.getloadavg()
            canvas, stats, elapsed = session(url, width, height, args.scale, args.throttle,
                                             args.seconds)
            i, w = stats["interval"], stats["work"]
            fps = stats["frames"] / elapsed if elapsed > 0 else 0.0
            print(f"{width}x{height} scale {args.scale:g} throttle {args.throttle:g}x "
                  f"canvas {canvas[0]}x{canvas[1]}: {fps:.1f} fps over {elapsed:.0f} s; "
                  f"interval p50 {i['p50']:.1f} p95 {i['p95']:.1f} p99 {i['p99']:.1f} ms; "
                  f"work p50 {w['p50']:.2f} p95 {w['p95']:.2f} ms; "
                  f"load average before {load[0]:.1f}"
                  + (" (percentiles from page load on)" if stats["whole"] else ""), flush=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
