#!/usr/bin/env python3
"""The web build in a real browser: headless Chromium, driven through its DevTools protocol,
against the page served on loopback.

    tests/web/browser_test.py BUILD_FOLDER

Checks that the home screen comes up, that a tap on Play starts a run, that a screenshot is not
blank, that "Mute" changed and the page reloaded at once keeps the change, that a hidden tab
pauses the run, and that the cross-promotion panel plays its video from the promotion server
(tools/promoserver, started here on the build's default promotion host, localhost:8443; the
browser trusts that server's key alone), and that a video download the game gives up while the
browser is still fetching it leaves the page sound. Exits non-zero on the first failure, with the
page's console.
"""
import base64
import hashlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WIDTH, HEIGHT = 540, 960
BUILD = None

# The screen ids of the game's screen manager, as the dump gives them.
HOME, IN_GAME, PAUSE = 1, 3, 4
# The build's default promotion host (UPWARD_PROMO_HOST): the page asks it for the app list.
PROMO_PORT = 8443


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_promo_server(folder, routes=None):
    """The promotion server on the page's promotion host, and the base64 SHA-256 of its public
    key, for Chromium to trust that key and no other."""
    server = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools", "promoserver", "promo_server.py"),
         "--dir", folder, "--port", str(PROMO_PORT)] + (["--routes", routes] if routes else []),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    first = server.stdout.readline()
    if not first.startswith("port "):
        server.kill()
        raise SystemExit(f"the promotion server did not start on port {PROMO_PORT} (taken?): "
                         f"{server.stderr.read().strip()}")
    server.stdout.readline()  # the certificate authority's file
    key = subprocess.run(["openssl", "x509", "-in", os.path.join(folder, "server.pem"),
                          "-pubkey", "-noout"], capture_output=True, check=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=key,
                         capture_output=True, check=True).stdout
    return server, base64.b64encode(hashlib.sha256(der).digest()).decode()


def png_is_blank(png):
    """True when every pixel of a PNG (8-bit RGB or RGBA, as Chromium writes) is one colour."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, channels = 8, b"", 0, 4
    while at < len(png):
        length = int.from_bytes(png[at:at + 4], "big")
        kind = png[at + 4:at + 8]
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width = int.from_bytes(body[:4], "big")
            channels = {2: 3, 6: 4}[body[9]]
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels + 1
    # Filters aside, a one-colour picture has at most two distinct byte values per row: look at
    # the distinct raw pixels of unfiltered-equivalent rows by decoding the filters properly.
    rows, previous = [], bytearray(stride - 1)
    for y in range(len(raw) // stride):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for i in range(len(line)):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        rows.append(bytes(line))
        previous = line
    first = rows[0][:channels]
    return all(row == first * width for row in rows)


class PageTest(unittest.TestCase):
    """The page served on loopback, the promotion server and one browser for a class's tests."""
    # Canned answers for the promotion server (its --routes), or None for its own.
    ROUTES = None

    @classmethod
    def setUpClass(cls):
        port = free_port()
        cls.server = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools", "web", "serve.py"), BUILD,
             "--port", str(port)], stdout=subprocess.PIPE, text=True)
        cls.url = cls.server.stdout.readline().strip()
        cls.promo_folder = tempfile.mkdtemp(prefix="upward-promo-")
        routes = None
        if cls.ROUTES is not None:
            routes = os.path.join(cls.promo_folder, "routes.json")
            with open(routes, "w", encoding="utf-8") as f:
                json.dump(cls.ROUTES, f)
        cls.promo, key = start_promo_server(cls.promo_folder, routes)
        cls.browser = Browser(WIDTH, HEIGHT,
                              extra_args=[f"--ignore-certificate-errors-spki-list={key}"])

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        for server in (cls.server, cls.promo):
            server.terminate()
            server.wait()
        shutil.rmtree(cls.promo_folder, ignore_errors=True)

    def state(self):
        return self.browser.evaluate("upwardState()")

    def open_home(self):
        b = self.browser
        started = time.monotonic()
        b.navigate(self.url)
        b.wait_for("typeof upwardState === 'function' && Module.calledRun === true", timeout=90)
        b.wait_for("(function(){ var s = upwardState(); return s && s.game && "
                   f"s.game.screen === {HOME} && Object.keys(s.game.buttons).length > 0; }})()", timeout=90)
        seconds = time.monotonic() - started
        # A first visit is asked about advertising consent before anything else.
        buttons = self.state()["game"]["buttons"]
        consent = [rect for path, rect in buttons.items() if path.endswith("NonPersonalisedButton")]
        if consent:
            self.press(consent[0])
            b.wait_for("Object.keys(upwardState().game.buttons).some("
                       "function (p) { return p.endsWith('PlayButton'); })", timeout=30)
        return seconds

    def button(self, state, name):
        for path, rect in state["game"]["buttons"].items():
            if path.endswith(name):
                return rect
        self.fail(f"no button {name} among {list(state['game']['buttons'])}")

    def press(self, rect):
        # Buttons are screen-fraction rectangles [x0, y0, x1, y1] with y from the bottom, as the
        # input script has them.
        x0, y0, x1, y1 = rect
        self.browser.tap((x0 + x1) / 2 * WIDTH, (1 - (y0 + y1) / 2) * HEIGHT)

    def page_errors(self):
        return [line for line in self.browser.console if line.startswith("exception:")]


class WebGameTest(PageTest):
    def test_1_home_screen_comes_up_and_play_starts_a_run(self):
        seconds = self.open_home()
        print(f"home screen {seconds:.1f} s after navigation", file=sys.stderr)
        self.press(self.button(self.state(), "PlayButton"))
        self.browser.wait_for(f"upwardState().game.screen === {IN_GAME}", timeout=30)
        png = self.browser.screenshot_png()
        self.assertFalse(png_is_blank(png), "the page shows one colour")

    def test_2_mute_survives_an_immediate_reload(self):
        self.open_home()
        before = self.state()["store"].get("Mute", 0)
        self.press(self.button(self.state(), "TopBar/SoundOn"))
        self.browser.wait_for(f"upwardState().store.Mute !== {before}", timeout=10)
        self.browser.call("Page.reload", ignoreCache=False)
        self.open_home()
        self.assertNotEqual(self.state()["store"].get("Mute", 0), before)

    def test_3_a_hidden_tab_pauses_the_run(self):
        self.open_home()
        self.press(self.button(self.state(), "PlayButton"))
        self.browser.wait_for(f"upwardState().game.screen === {IN_GAME}", timeout=30)
        # What the browser does when its tab goes to the background.
        self.browser.evaluate(
            "Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
            "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
            "document.dispatchEvent(new Event('visibilitychange'));")
        self.browser.wait_for(f"upwardState().game.screen === {PAUSE}", timeout=10)
        self.browser.evaluate(
            "Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true});"
            "Object.defineProperty(document, 'hidden', {value: false, configurable: true});"
            "document.dispatchEvent(new Event('visibilitychange'));")
        time.sleep(1)
        self.assertEqual(self.state()["game"]["screen"], PAUSE, "came back unpaused")

    def test_4_the_promotion_panel_plays_its_video(self):
        self.open_home()
        # The list comes from the promotion server, the video is downloaded through the game's
        # fetch service and decoded by the page: new pictures keep reaching the panel.
        self.browser.wait_for("upwardState().promo.panelShown === true", timeout=30)
        self.browser.wait_for("upwardState().promo.videoFrames > 3", timeout=30)
        first = self.state()["promo"]["videoFrames"]
        self.browser.wait_for(f"upwardState().promo.videoFrames > {first}", timeout=10)
        self.assertTrue(self.state()["promo"]["videoPlaying"])



class GivenUpDownloadTest(PageTest):
    """A download the game gives up while the browser is still fetching it: the consent panel of
    a first visit hides the promotion panel while its video is on the way (the server holds it
    back). The page must not touch what it freed when the reply comes, and the video plays once
    the panel shows again."""
    LIST = [{"Platform": 1, "Package": "a.one", "Title": "One", "Description": "d",
             "URL": "https://play.example/a.one", "VideoURL": "{ORIGIN}/videos/promo.mp4"}]
    ROUTES = {
        "/crosspromotion/serve_ads_video.php": {"status": 200, "body": json.dumps(LIST)},
        "/videos/promo.mp4": {"bodyFile": os.path.join(ROOT, "tools", "promoserver", "promo.mp4"),
                              "delay": 2},
    }

    def test_the_page_survives_and_plays_the_video_afterwards(self):
        b = self.browser
        b.navigate(self.url)
        b.wait_for("typeof upwardState === 'function' && Module.calledRun === true", timeout=90)
        b.wait_for("(function(){ var s = upwardState(); return s && s.promo && "
                   "s.promo.roll > 0; })()", timeout=90)
        # The held reply arrives while the panel is hidden.
        time.sleep(3)
        self.assertEqual(self.page_errors(), [])
        self.assertFalse(self.state()["promo"]["panelShown"])
        consent = self.button(self.state(), "NonPersonalisedButton")
        self.press(consent)
        b.wait_for("upwardState().promo.videoFrames > 3", timeout=30)
        self.assertEqual(self.page_errors(), [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    BUILD = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        print("\n".join(WebGameTest.browser.console[-40:]) if hasattr(WebGameTest, "browser")
              else "", file=sys.stderr)
        sys.exit(1)
