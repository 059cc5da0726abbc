#!/usr/bin/env python3
"""Makes the built page an installable app that plays offline: run after each link of the page.

    tools/web/webapp.py PAGE_FOLDER --icons ICON_FOLDER

Copies the icons (32, 192 and 512 px, and a maskable 512 px one in ICON_FOLDER/maskable, as the
host build's upward_web_icons target draws them) beside the page, writes the web app manifest and
writes the service worker, sw.js, with the list of the page's files and a version that is the hash
of their contents. A browser compares sw.js on each visit, so a new build (a new hash) installs a
new worker, which caches the new files and drops the old ones.
"""
import argparse
import hashlib
import json
import os
import shutil
import sys

PAGE = "upward.html"
# The page's own files, without which it cannot start; whatever else the folder holds (the
# build's own files) is not the page's.
CODE = [PAGE, "upward.js", "upward.wasm", "upward.data"]
ICONS = {"icons/32.png": "32.png", "icons/192.png": "192.png", "icons/512.png": "512.png",
         "icons/maskable-512.png": os.path.join("maskable", "512.png")}
MANIFEST = "manifest.webmanifest"
# The colour of the icon's own disc: the splash screen and the system bars around the game.
COLOUR = "#1A2250"

WORKER = """\
// The page's files, cached on the first visit so that it plays offline. Written by
// tools/web/webapp.py with each build; its version is the hash of the files it lists.
"use strict";
const VERSION = %(version)s;
const FILES = %(files)s;
const CACHE = "upward-" + VERSION;
const PAGE = %(page)s;

self.addEventListener("install", (event) => {
  // Asked for again from the server (a 304 when the browser holds the same file), so that a
  // file the browser cached from an older build never goes into this build's cache.
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: "no-cache"}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("upward-") && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The network first, so that a page that can reach its server always plays its newest build
// whole (never one file of a build with another's); the cache when it cannot.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(fetch(request).catch(() => caches.open(CACHE).then((cache) =>
    cache.match(request, {ignoreSearch: true}).then((hit) => {
      if (hit) return hit;
      if (request.mode === "navigate") return cache.match(PAGE);
      return Response.error();
    }))));
});
"""


def digest(folder, files):
    h = hashlib.sha256()
    for name in files:
        h.update(name.encode() + b"\0")
        with open(os.path.join(folder, name), "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                h.update(chunk)
        h.update(b"\0")
    return h.hexdigest()[:20]


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--icons", required=True)
    args = parser.parse_args()
    missing = [f for f in CODE if not os.path.isfile(os.path.join(args.folder, f))]
    if missing:
        print(f"webapp.py: the page is not built (no {', '.join(missing)})", file=sys.stderr)
        return 1
    os.makedirs(os.path.join(args.folder, "icons"), exist_ok=True)
    for target, source in ICONS.items():
        source = os.path.join(args.icons, source)
        if not os.path.isfile(source):
            print(f"webapp.py: no icon {source} (build the host's upward_web_icons target)",
                  file=sys.stderr)
            return 1
        shutil.copyfile(source, os.path.join(args.folder, target))
    manifest = {
        "name": "Upward",
        "short_name": "Upward",
        "id": "./" + PAGE,
        "start_url": "./" + PAGE,
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "background_color": COLOUR,
        "theme_color": COLOUR,
        "icons": [
            {"src": "icons/192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icons/512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
            {"src": "icons/maskable-512.png", "sizes": "512x512", "type": "image/png",
             "purpose": "maskable"},
        ],
    }
    write_if_changed(os.path.join(args.folder, MANIFEST), json.dumps(manifest, indent=2) + "\n")
    files = CODE + [MANIFEST] + list(ICONS)
    worker = WORKER % {"version": json.dumps(digest(args.folder, files)),
                       "files": json.dumps(files), "page": json.dumps(PAGE)}
    write_if_changed(os.path.join(args.folder, "sw.js"), worker)
    return 0


if __name__ == "__main__":
    sys.exit(main())
