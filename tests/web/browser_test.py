#!/usr/bin/env python3
"""The web build in a real browser: headless Chromium, driven through its DevTools protocol,
against the page served on loopback.

    tests/web/browser_test.py BUILD_FOLDER [UPWARD_ICONS]

Checks that the home screen comes up, that a tap on Play starts a run, that a screenshot is not
blank, that "Mute" changed and the page reloaded at once keeps the change, that a hidden tab
pauses the run, and that the cross-promotion panel plays its video from the promotion server
(tools/promoserver, started here on localhost:8443, the host a copy of the page is configured
with; the browser trusts that server's key alone), and that a video download the game gives up
while the browser is still fetching it leaves the page sound. As a phone's page: it is
installable; a clean page (no promotion host) logs no error, fetches nothing that fails and asks
no other server; after one visit it plays with its server stopped, and a new build replaces the
cached one on the next visit; no button lies in the safe-area insets; turned to landscape the
world fills the screen beside the interface and no button is under 40 CSS pixels. With
UPWARD_ICONS (the host's upward_icons, which draws with librsvg) every sprite the browser draws
is compared with librsvg's drawing. Exits non-zero on the first failure, with the page's console.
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
ICONS_TOOL = None

# The screen ids of the game's screen manager, as the dump gives them.
HOME, IN_GAME, PAUSE = 1, 3, 4
# The promotion host a copy of the page is configured with: the page asks it for the app list.
PROMO_PORT = 8443
PROMO_META = '<meta name="upward-promo-host" content="">'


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


def decode_png(png):
    """The pixels of a PNG (8-bit RGB or RGBA, as Chromium writes): (width, channels, rows)."""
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
    return width, channels, rows


def png_is_blank(png):
    """True when every pixel of a PNG is one colour."""
    width, channels, rows = decode_png(png)
    first = rows[0][:channels]
    return all(row == first * width for row in rows)


def copy_page(folder, promo_host=None):
    """A copy of the built page (its own files only) in folder, configured with promo_host."""
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(BUILD):
        path = os.path.join(BUILD, name)
        if os.path.isfile(path) and not name.endswith((".a", ".cmake", ".stamp")):
            shutil.copy2(path, folder)
    shutil.copytree(os.path.join(BUILD, "icons"), os.path.join(folder, "icons"),
                    dirs_exist_ok=True)
    if promo_host:
        page = os.path.join(folder, "upward.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        assert PROMO_META in text, "the page has no promotion host setting"
        with open(page, "w", encoding="utf-8") as f:
            f.write(text.replace(PROMO_META, PROMO_META.replace('""', f'"{promo_host}"')))
    rebuild_worker(folder)


def rebuild_worker(folder):
    """What the build does after each link: the worker versioned by the page's files."""
    icons = os.path.join(folder, ".icons")
    os.makedirs(os.path.join(icons, "maskable"), exist_ok=True)
    for size in ("32", "192", "512"):
        shutil.copy(os.path.join(folder, "icons", size + ".png"), icons)
    shutil.copy(os.path.join(folder, "icons", "maskable-512.png"),
                os.path.join(icons, "maskable", "512.png"))
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "web", "webapp.py"), folder,
                    "--icons", icons], check=True)


def serve(folder, port):
    server = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "tools", "web", "serve.py"), folder,
         "--port", str(port)], stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    if not url:
        server.wait()
        raise SystemExit(f"the page's server did not start on port {port}")
    return server, url


def stop(server):
    server.terminate()
    server.wait()
    if server.stdout is not None:
        server.stdout.close()


class PageTest(unittest.TestCase):
    """The page served on loopback, and one browser for a class's tests; with PROMO, a copy of
    the page configured with the promotion server, which runs beside it."""
    PROMO = False
    # Canned answers for the promotion server (its --routes), or None for its own.
    ROUTES = None
    # CSS size and device scale factor of the page.
    SIZE = (WIDTH, HEIGHT)
    SCALE = 1

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="upward-page-")
        cls.promo = None
        extra = []
        if cls.PROMO:
            copy_page(cls.folder, f"localhost:{PROMO_PORT}")
            cls.promo_folder = os.path.join(cls.folder, ".promo")
            os.makedirs(cls.promo_folder)
            routes = None
            if cls.ROUTES is not None:
                routes = os.path.join(cls.promo_folder, "routes.json")
                with open(routes, "w", encoding="utf-8") as f:
                    json.dump(cls.ROUTES, f)
            cls.promo, key = start_promo_server(cls.promo_folder, routes)
            extra = [f"--ignore-certificate-errors-spki-list={key}"]
        else:
            copy_page(cls.folder)
        cls.port = free_port()
        cls.server, cls.url = serve(cls.folder, cls.port)
        cls.browser = Browser(*cls.SIZE, extra_args=extra)
        cls.set_screen(*cls.SIZE, cls.SCALE)

    @classmethod
    def set_screen(cls, width, height, scale):
        cls.width, cls.height = width, height
        cls.browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                         deviceScaleFactor=scale, mobile=True)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        for server in (cls.server, cls.promo):
            if server is not None and server.poll() is None:
                stop(server)
        shutil.rmtree(cls.folder, ignore_errors=True)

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
        # The home screen's buttons come up as it settles (a panel easing out can cover Play for
        # a moment): the screen is ready once Play can be pressed.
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
        self.browser.tap((x0 + x1) / 2 * self.width, (1 - (y0 + y1) / 2) * self.height)

    def page_errors(self):
        return [line for line in self.browser.console if line.startswith("exception:")]


class WebGameTest(PageTest):
    PROMO = True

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
        # The top bar can be covered for a moment as the home screen settles (a panel easing
        # out): its sound button is pressed once a press can reach it.
        self.browser.wait_for("Object.keys(upwardState().game.buttons).some("
                              "function (p) { return p.endsWith('TopBar/SoundOn'); })", timeout=15)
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
    PROMO = True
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


# Phone-sized: a 390x844 CSS page at three device pixels to the CSS pixel, with touch.
PHONE = (390, 844)


class PhonePageTest(PageTest):
    """A clean page (no promotion host) as a phone opens it."""
    SIZE = PHONE
    SCALE = 3

    def test_1_a_clean_page_is_installable_and_quiet(self):
        b = self.browser
        b.call("Network.enable")
        b.call("Log.enable")
        self.open_home()
        self.press(self.button(self.state(), "PlayButton"))
        b.wait_for(f"upwardState().game.screen === {IN_GAME}", timeout=30)
        b.wait_for("navigator.serviceWorker.controller !== null", timeout=30)
        time.sleep(2)
        self.assertEqual(b.call("Page.getInstallabilityErrors")["installabilityErrors"], [])
        origin = self.url.rsplit("/", 1)[0]
        problems = []
        for e in b.events:
            method, p = e.get("method"), e.get("params", {})
            if method == "Network.requestWillBeSent":
                url = p["request"]["url"]
                if not url.startswith((origin, "blob:", "data:")):
                    problems.append(f"asked another server: {url}")
            elif method == "Network.responseReceived" and p["response"]["status"] >= 400:
                problems.append(f"{p['response']['status']} for {p['response']['url']}")
            elif method == "Network.loadingFailed" and not p.get("canceled"):
                problems.append(f"failed: {p.get('errorText')}")
            elif method == "Runtime.consoleAPICalled" and p.get("type") == "error":
                problems.append("console: " + " ".join(
                    str(a.get("value", a.get("description", ""))) for a in p.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                problems.append("exception: " + str(p["exceptionDetails"].get("text")))
            elif method == "Log.entryAdded" and p["entry"]["level"] == "error":
                problems.append(f"log: {p['entry']['text']} {p['entry'].get('url', '')}")
        self.assertEqual(problems, [])
        # The canvas is drawn at the page's pixel budget, not the phone's full density.
        w, h = b.evaluate("[canvas.width, canvas.height]")
        self.assertLessEqual(w * h, 1.0e6 * 1.01)
        self.assertGreaterEqual(w, PHONE[0])

    def test_2_no_button_lies_in_the_safe_area_insets(self):
        b = self.browser
        insets = {"top": 47, "bottom": 34, "left": 0, "right": 0}
        b.call("Emulation.setSafeAreaInsetsOverride", insets=insets)
        try:
            self.open_home()
            self.check_buttons_clear(insets)
            self.check_buttons_at_least(40)
            # Turned round: the notch is at the side now, and the game takes the new insets live.
            landscape = {"top": 0, "bottom": 21, "left": 47, "right": 47}
            b.call("Emulation.setSafeAreaInsetsOverride", insets=landscape)
            self.set_screen(PHONE[1], PHONE[0], self.SCALE)
            time.sleep(1.5)
            self.check_buttons_clear(landscape)
            self.check_buttons_at_least(40)
        finally:
            b.call("Emulation.setSafeAreaInsetsOverride", insets={})
            self.set_screen(*PHONE, self.SCALE)

    def check_buttons_clear(self, insets):
        def clear():
            buttons = self.state()["game"]["buttons"]
            if not buttons:
                return ["no buttons"]
            bad = []
            for path, (x0, y0, x1, y1) in buttons.items():
                left, right = x0 * self.width, x1 * self.width
                top, bottom = (1 - y1) * self.height, (1 - y0) * self.height
                if (top < insets["top"] - 0.5 or bottom > self.height - insets["bottom"] + 0.5
                        or left < insets["left"] - 0.5
                        or right > self.width - insets["right"] + 0.5):
                    bad.append(f"{path} at {left:.0f},{top:.0f}-{right:.0f},{bottom:.0f}")
            return bad
        deadline = time.monotonic() + 5
        while clear() and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(clear(), [], f"insets {insets} on {self.width}x{self.height}")

    def test_3_landscape_shows_the_world_beside_the_column(self):
        self.set_screen(PHONE[1], PHONE[0], self.SCALE)
        try:
            self.open_home()
            time.sleep(1)
            w, h = self.browser.evaluate("[canvas.clientWidth, canvas.clientHeight]")
            self.assertEqual((w, h), (PHONE[1], PHONE[0]), "the canvas is not the whole page")
            # No black bars: the page's sides show the world, not the page's black.
            width, channels, rows = decode_png(self.browser.screenshot_png())
            strip = width // 10
            lit = total = 0
            for row in rows[::9]:
                for x in list(range(0, strip, 5)) + list(range(width - strip, width, 5)):
                    total += 1
                    if sum(row[x * channels:x * channels + 3]) > 12:
                        lit += 1
            side = lit / total
            self.assertGreater(side, 0.5, "the sides of a landscape page are black")
            # Every button a finger can reach, on the home screen and in a run: 40 CSS pixels.
            self.check_buttons_at_least(40)
            self.press(self.button(self.state(), "PlayButton"))
            self.browser.wait_for(f"upwardState().game.screen === {IN_GAME}", timeout=30)
            self.check_buttons_at_least(40)
        finally:
            self.set_screen(*PHONE, self.SCALE)

    def check_buttons_at_least(self, css_pixels):
        buttons = self.state()["game"]["buttons"]
        self.assertTrue(buttons, "no buttons")
        small = []
        for path, (x0, y0, x1, y1) in buttons.items():
            w, h = (x1 - x0) * self.width, (y1 - y0) * self.height
            if min(w, h) < css_pixels - 0.5:
                small.append(f"{path} {w:.0f}x{h:.0f}")
        self.assertEqual(small, [], f"buttons under {css_pixels} CSS px on {self.width}x{self.height}")


class OfflineTest(PageTest):
    """The page after one visit, with its server stopped; then a new build of it."""
    SIZE = PHONE
    SCALE = 3

    def cached(self, version_of):
        """True once the worker's cache holds every file of the page's build."""
        with open(os.path.join(self.folder, "sw.js"), encoding="utf-8") as f:
            text = f.read()
        version = json.loads(text.split("const VERSION = ", 1)[1].split(";", 1)[0])
        files = json.loads(text.split("const FILES = ", 1)[1].split(";", 1)[0])
        expression = ("caches.keys().then(function (keys) { if (keys.length !== 1 || keys[0] !== "
                      f"'upward-{version}') return false; return caches.open(keys[0]).then("
                      "function (c) { return c.keys(); }).then(function (r) { return r.length === "
                      f"{len(files)}; }}); }})")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.browser.evaluate(expression, await_promise=True):
                return version
            time.sleep(0.3)
        self.fail(f"the cache never held build {version} of {version_of}")

    def play_offline(self):
        stop(self.server)
        self.browser.call("Page.reload", ignoreCache=False)
        self.open_home()
        self.press(self.button(self.state(), "PlayButton"))
        self.browser.wait_for(f"upwardState().game.screen === {IN_GAME}", timeout=30)

    def test_plays_offline_and_takes_a_new_build(self):
        b = self.browser
        self.open_home()
        self.cached("the first visit")
        self.play_offline()
        self.assertEqual(self.page_errors(), [])
        # A new build on the same address: the next visit plays it, and offline it is the one
        # kept.
        page = os.path.join(self.folder, "upward.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(text.replace("</head>", "<script>window.upwardBuild = 2;</script>\n</head>"))
        rebuild_worker(self.folder)
        self.server, _ = serve(self.folder, self.port)
        b.call("Page.reload", ignoreCache=False)
        self.open_home()
        self.assertEqual(b.evaluate("window.upwardBuild"), 2, "the new build was not loaded")
        self.cached("the new build")
        self.play_offline()
        self.assertEqual(b.evaluate("window.upwardBuild"), 2, "offline, the old build came back")


class SpriteFidelityTest(PageTest):
    """Every sprite as the browser draws it in the page against librsvg's drawing (the desktop's)
    at its own size: the share of pixels that differ, sprite by sprite."""
    # A pixel differs when a channel of its colour (weighted by its alpha) or its alpha is off
    # by more than this, out of 255: edges anti-aliased a little differently do not count, a
    # missing pattern or a flat gradient does.
    TOLERANCE = 32
    LIMIT = 0.03

    def test_every_sprite_draws_as_librsvg_draws_it(self):
        if not ICONS_TOOL:
            self.skipTest("no upward_icons given (the host build's, which draws with librsvg)")
        self.open_home()
        sprites_root = os.path.join(BUILD, "page-data")
        sprites = sorted(os.path.relpath(os.path.join(d, n), sprites_root)
                         for d, _, names in os.walk(os.path.join(sprites_root, "Sprites"))
                         for n in names if n.endswith(".svg"))
        self.assertGreater(len(sprites), 0)
        table, worst = [], []
        reference = os.path.join(self.folder, ".reference")
        os.makedirs(reference)
        for path in sprites:
            with open(os.path.join(sprites_root, path), encoding="utf-8") as f:
                head = f.read(4000)
            size = self.sprite_size(head)
            out = os.path.join(reference, path.replace("/", "_"))
            os.makedirs(out)
            subprocess.run([ICONS_TOOL, os.path.join(sprites_root, path), out, str(size)],
                           check=True, capture_output=True)
            with open(os.path.join(out, f"{size}.png"), "rb") as f:
                png = base64.b64encode(f.read()).decode()
            share = self.browser.evaluate(self.COMPARE % {
                "path": json.dumps(path), "size": size, "png": json.dumps(png),
                "tolerance": self.TOLERANCE}, await_promise=True)
            self.assertIsInstance(share, (int, float), f"{path}: {share}")
            table.append((share, path, size))
            if share > self.LIMIT:
                worst.append(f"{path} at {size} px: {share:.1%}")
        table.sort(reverse=True)
        print("\nsprite fidelity against librsvg (share of pixels that differ), worst first:",
              file=sys.stderr)
        for share, path, size in table[:12]:
            print(f"  {share:6.2%}  {path} ({size} px)", file=sys.stderr)
        print(f"  ... {len(table)} sprites, {sum(1 for t in table if t[0] > self.LIMIT)} over "
              f"{self.LIMIT:.0%}", file=sys.stderr)
        self.assertEqual(worst, [])

    @staticmethod
    def sprite_size(head):
        """The sprite's longer side as the game sizes it (its width and height, else viewBox)."""
        import re
        root = re.search(r"<svg\b[^>]*>", head, re.S).group(0)
        def attr(name):
            m = re.search(rf'\s{name}="([^"]*)"', root)
            return m.group(1) if m else None
        w, h = attr("width"), attr("height")
        try:
            side = max(float(w.rstrip("px")), float(h.rstrip("px")))
        except (AttributeError, ValueError):
            box = [float(v) for v in attr("viewBox").replace(",", " ").split()]
            side = max(box[2], box[3])
        return max(8, min(2048, int(round(side))))

    COMPARE = """(function () {
      var id = Module.ccall('upward_draw_sprite', 'number', ['string', 'number'],
                            [%(path)s, %(size)d]);
      if (!id) return Promise.resolve('not drawn');
      var image = new Image();
      image.src = 'data:image/png;base64,' + %(png)s;
      var drawn = new Promise(function (ok, fail) {
        (function wait() {
          var job = Module.upwardSvg.list[id];
          if (!job || job.state === 2) return fail('the browser could not draw it');
          if (job.state === 1) return ok(job);
          setTimeout(wait, 10);
        })();
      });
      return Promise.all([drawn, image.decode()]).then(function (both) {
        var job = both[0], w = image.naturalWidth, h = image.naturalHeight;
        var c = document.createElement('canvas'); c.width = w; c.height = h;
        var g = c.getContext('2d'); g.drawImage(image, 0, 0);
        var want = g.getImageData(0, 0, w, h).data, got = job.pixels;
        delete Module.upwardSvg.list[id];
        if (!got || got.length !== want.length) return 'sizes differ: ' + w + 'x' + h;
        var differ = 0, n = w * h;
        for (var i = 0; i < got.length; i += 4) {
          var a = got[i + 3], b = want[i + 3], off = Math.abs(a - b);
          for (var k = 0; k < 3; k++)
            off = Math.max(off, Math.abs(got[i + k] * a - want[i + k] * b) / 255);
          if (off > %(tolerance)d) differ++;
        }
        return differ / n;
      }, function (why) { return String(why); });
    })()"""


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    BUILD = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ICONS_TOOL = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        print("\n".join(WebGameTest.browser.console[-40:]) if hasattr(WebGameTest, "browser")
              else "", file=sys.stderr)
        sys.exit(1)
