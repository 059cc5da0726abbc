#!/usr/bin/env python3
"""Serves the web build's folder and prints the address.

    tools/web/serve.py FOLDER [--port N] [--host ADDRESS]
    tools/web/serve.py --check-port N [--host ADDRESS]   # exits 1, saying so, when N is taken

By default only 127.0.0.1 is bound, for playing and testing on this machine; --host 0.0.0.0 (or
one of this machine's addresses) lets a phone on the same network open the page, and the
addresses it can use are printed. Replies carry the cross-origin isolation headers a threaded
build needs, files are sent gzip-compressed when the browser accepts it, as a web host would, so
the sizes the browser sees are the real ones, and a conditional request for a file that has not
changed is answered 304 without its body.
"""
import argparse
import email.utils
import functools
import gzip
import hashlib
import http.server
import io
import os
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }
    # The last file compressed, by (path, mtime, size): the page's data file is the one that
    # costs, and it is asked for once per visit.
    _gzip_cache = {}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        # Kept, but asked about again on every use: a new build is seen at once, and an unchanged
        # file costs a 304.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_GET(self):
        # The bare address opens the page.
        if self.path.split("?", 1)[0] in ("/", "/index.html") and not os.path.isfile(
                self.translate_path(self.path)):
            self.send_response(302)
            self.send_header("Location", "/upward.html")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    @staticmethod
    def _etag(stat):
        key = f"{stat.st_mtime_ns}-{stat.st_size}".encode()
        return '"' + hashlib.sha1(key).hexdigest()[:16] + '"'

    def _not_modified(self, stat, etag):
        match = self.headers.get("If-None-Match")
        if match is not None:
            return etag in [m.strip() for m in match.split(",")] or match.strip() == "*"
        since = self.headers.get("If-Modified-Since")
        if since is None:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        if when is None:
            return False
        return int(stat.st_mtime) <= when.timestamp()

    def send_head(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            return super().send_head()
        stat = os.stat(path)
        etag = self._etag(stat)
        if self._not_modified(stat, etag):
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
            self.end_headers()
            return None
        wants_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if not wants_gzip:
            try:
                f = open(path, "rb")
            except OSError:
                self.send_error(404, "File not found")
                return None
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Length", str(stat.st_size))
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
            self.end_headers()
            return f
        key = (path, stat.st_mtime_ns, stat.st_size)
        body = self._gzip_cache.get(key)
        if body is None:
            with open(path, "rb") as f:
                body = gzip.compress(f.read(), compresslevel=9, mtime=0)
            self._gzip_cache.clear()
            self._gzip_cache[key] = body
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
        self.end_headers()
        return io.BytesIO(body)

    def log_message(self, fmt, *args):
        if os.environ.get("UPWARD_SERVE_LOG"):
            super().log_message(fmt, *args)


def port_taken(host, port):
    """Why the port cannot be listened on, or None when it can."""
    if port == 0:
        return None
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind((host, port))
        except OSError as e:
            return e.strerror or str(e)
    return None


def network_addresses():
    """This machine's addresses another device on its networks may reach (best effort)."""
    found = []
    try:
        # No packet is sent: connecting a datagram socket only picks the outgoing address.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("192.0.2.1", 9))
            found.append(s.getsockname()[0])
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            if info[4][0] not in found:
                found.append(info[4][0])
    except OSError:
        pass
    return [a for a in found if not a.startswith("127.")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?")
    parser.add_argument("--port", type=int, default=8080, help="0 picks a free port")
    parser.add_argument("--host", default="127.0.0.1",
                        help="address to listen on (0.0.0.0: every network of this machine)")
    parser.add_argument("--check-port", type=int, metavar="N",
                        help="only say whether port N can be listened on")
    args = parser.parse_args()
    if args.check_port is not None:
        why = port_taken(args.host, args.check_port)
        if why:
            print(f"serve.py: cannot listen on {args.host}:{args.check_port} ({why}); "
                  "stop what uses it or choose another port with --port", file=sys.stderr)
            return 1
        return 0
    if not args.folder:
        parser.error("FOLDER is needed")
    handler = functools.partial(Handler, directory=args.folder)
    try:
        server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    except OSError as e:
        print(f"serve.py: cannot listen on {args.host}:{args.port} ({e.strerror or e}); "
              "stop what uses it or choose another port with --port", file=sys.stderr)
        return 1
    port = server.server_address[1]
    shown = "127.0.0.1" if args.host in ("0.0.0.0", "") else args.host
    print(f"http://{shown}:{port}/upward.html", flush=True)
    if args.host in ("0.0.0.0", ""):
        for address in network_addresses():
            print(f"  on this network: http://{address}:{port}/upward.html", file=sys.stderr,
                  flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
