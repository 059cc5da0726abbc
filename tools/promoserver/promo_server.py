#!/usr/bin/env python3
"""The cross-promotion server for tests and demos: HTTPS on loopback with a certificate authority
and a server certificate it makes for itself (openssl), serving the app list and the promotion
video made by make_promo_video.py.

    python3 tools/promoserver/promo_server.py --dir /tmp/promo --port 8443

prints "port N" and "ca FILE" once it listens; run the game against it with

    upward --promo-host localhost:8443 --promo-ca /tmp/promo/ca.pem

GET /crosspromotion/serve_ads_video.php?pkg=P&plt=N answers the apps of apps.json (beside this
file, or --apps FILE) other than P, each with its VideoURL pointing at this server.
GET /videos/promo.mp4 answers the video. Every request target is appended to requests.log in
--dir (or --log FILE), one a line.

--routes FILE replaces the answers for tests: a JSON object from path to
{"status": 200, "body": "...", "bodyFile": "...", "location": "...", "delay": seconds,
 "holdUntil": FILE} ("body" may hold {ORIGIN} for https://host:port). Unknown paths get 404.
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
LIST_PATH = "/crosspromotion/serve_ads_video.php"
VIDEO_PATH = "/videos/promo.mp4"


def make_certificates(folder):
    """A CA and a server certificate for localhost and 127.0.0.1 signed by it; made once."""
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, pem = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    if all(os.path.exists(p) for p in (ca_pem, key, pem)):
        return ca_pem, pem, key
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n")
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
    run("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", ca_key, "-out", ca_pem,
        "-days", "30", "-subj", "/CN=Upward promotion test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
        "-out", csr, "-subj", "/CN=localhost")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial", "-out", pem,
        "-days", "30", "-extfile", ext)
    return ca_pem, pem, key


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that gives up on a reply (the game hiding the panel mid-download) is normal.
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--dir", required=True, help="folder for the certificates and the request log")
    ap.add_argument("--port", type=int, default=8443, help="port on 127.0.0.1 (0: any free one)")
    ap.add_argument("--host", default="localhost", help="host name the video addresses use")
    ap.add_argument("--apps", default=os.path.join(HERE, "apps.json"))
    ap.add_argument("--video", default=os.path.join(HERE, "promo.mp4"))
    ap.add_argument("--routes", help="a JSON file of canned answers (tests)")
    ap.add_argument("--log", help="the request log (default: requests.log in --dir)")
    args = ap.parse_args()

    os.makedirs(args.dir, exist_ok=True)
    ca_pem, cert, key = make_certificates(args.dir)
    routes = None
    if args.routes:
        with open(args.routes, encoding="utf-8") as f:
            routes = json.load(f)
    with open(args.apps, encoding="utf-8") as f:
        apps = json.load(f)
    log_path = args.log or os.path.join(args.dir, "requests.log")
    log_lock = threading.Lock()
    served = {}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):  # quiet: the request log is the record
            pass

        def send(self, status, body=b"", ctype="application/json", location=None):
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            # The browser build fetches from the page's own origin, another than this server's.
            self.send_header("Access-Control-Allow-Origin", "*")
            if location:
                self.send_header("Location", location)
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            with log_lock, open(log_path, "a", encoding="utf-8") as f:
                f.write(self.path + "\n")
            origin = f"https://{args.host}:{self.server.server_address[1]}"
            url = urllib.parse.urlsplit(self.path)
            if routes is not None:
                route = routes.get(url.path)
                if route is None:
                    return self.send(404, b"[]")
                time.sleep(float(route.get("delay", 0)))
                # "holdUntil": the reply waits until that file exists (at most 60 s), so a test
                # decides when a slow reply arrives.
                hold_until = time.monotonic() + 60
                while route.get("holdUntil") and not os.path.exists(route["holdUntil"]) \
                        and time.monotonic() < hold_until:
                    time.sleep(0.02)
                if "bodyFile" in route:
                    with open(route["bodyFile"], "rb") as f:
                        body = f.read()
                else:
                    body = route.get("body", "").replace("{ORIGIN}", origin).encode()
                location = route.get("location", "").replace("{ORIGIN}", origin) or None
                return self.send(int(route.get("status", 200)), body,
                                 "video/mp4" if url.path.endswith(".mp4") else "application/json",
                                 location)
            if url.path == LIST_PATH:
                query = urllib.parse.parse_qs(url.query)
                asking = query.get("pkg", [""])[0]
                listed = [dict(a, VideoURL=origin + VIDEO_PATH) for a in apps
                          if a.get("Package") != asking]
                return self.send(200, json.dumps(listed).encode())
            if url.path == VIDEO_PATH:
                with open(args.video, "rb") as f:
                    return self.send(200, f.read(), "video/mp4")
            return self.send(404, b"not here", "text/plain")

    httpd = Server(("127.0.0.1", args.port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    print(f"port {httpd.server_address[1]}", flush=True)
    print(f"ca {ca_pem}", flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
