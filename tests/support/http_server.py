#!/usr/bin/python3
"""A small HTTP(S) server for tests that fetch: chosen routes, files from a directory,
and a count of the requests per path.

Usage: http_server.py [--routes FILE] [--dir DIR] [--tls DIR] [--counts FILE]

Binds 127.0.0.1 on a free port and prints "PORT <n>" on standard output once it serves;
runs until it is sent SIGTERM or its standard input closes (so it never outlives the test
that started it).

--routes: a JSON object from path (without query) to a route, all keys optional:
  status        status code (default 200)
  reason        reason phrase (default: the standard one)
  type          Content-Type (default application/json; "" sends none)
  body          body text; or body_file: a file relative to the routes file
  headers       more headers, {"Name": "value"}
  redirect      Location to send (status default 302); a path is made absolute
  delay         seconds to wait before answering
  chunk_delay   seconds to wait between chunks of 4 bytes of the body (a slow body)
  truncate      bytes of the body actually sent; Content-Length announces the whole body
  length        Content-Length to announce instead of the body's own
  endless       text sent again and again after the body, without Content-Length, until
                the client goes away
  hang          accept the request and send nothing until the server stops
--dir: files under this directory are served for paths that no route names; the type
  follows the extension (.json application/json, .png image/png, ...).
--tls: serve HTTPS with a self-signed certificate made in DIR by the openssl command.

--counts: after every request, the counts as a JSON object {path: n} are written to FILE
  (replaced whole, so a reader never sees half of it).

Control paths, never counted: GET /__count?path=/x answers the number of requests for /x;
GET /__counts answers all counts as a JSON object.
"""

import argparse
import json
import mimetypes
import os
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # quiet: tests read their own output
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        server = self.server
        if url.path == "/__counts":
            return self.send_text(200, json.dumps(server.counts), "application/json")
        if url.path == "/__count":
            path = urllib.parse.parse_qs(url.query).get("path", [""])[0]
            return self.send_text(200, str(server.counts.get(path, 0)), "text/plain")
        with server.lock:
            server.counts[url.path] = server.counts.get(url.path, 0) + 1
            if server.counts_file:
                with open(server.counts_file + ".tmp", "w") as f:
                    json.dump(server.counts, f)
                os.replace(server.counts_file + ".tmp", server.counts_file)
        route = server.routes.get(url.path)
        if route is None:
            return self.serve_file(url.path)
        self.serve_route(route)

    def send_text(self, status, text, ctype):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def serve_file(self, path):
        root = self.server.files
        if root is None:
            return self.send_text(404, "<html><body>not found</body></html>", "text/html")
        full = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return self.send_text(404, "<html><body>not found</body></html>", "text/html")
        with open(full, "rb") as f:
            data = f.read()
        ctype = mimetypes.guess_type(full)[0] or "application/octet-stream"
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def serve_route(self, route):
        time.sleep(route.get("delay", 0))
        status = route.get("status", 302 if "redirect" in route else 200)
        body = route.get("body", "")
        if "body_file" in route:
            with open(os.path.join(self.server.routes_dir, route["body_file"]), "rb") as f:
                data = f.read()
        else:
            data = body.encode("utf-8", "surrogateescape")
        if "reason" in route:
            self.send_response_only(status, route["reason"])
            self.send_header("Server", "test")
        else:
            self.send_response(status)
        ctype = route.get("type", "application/json")
        if ctype:
            self.send_header("Content-Type", ctype)
        if "redirect" in route:
            location = route["redirect"]
            if location.startswith("/"):
                scheme = "https" if self.server.tls else "http"
                location = f"{scheme}://127.0.0.1:{self.server.server_port}{location}"
            self.send_header("Location", location)
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if "endless" in route:
            self.send_header("Connection", "close")
            self.close_connection = True
            self.end_headers()
            block = route["endless"].encode() * max(1, 65536 // max(1, len(route["endless"])))
            try:
                self.wfile.write(data)
                while True:
                    self.wfile.write(block)
            except OSError:
                return
        self.send_header("Content-Length", str(route.get("length", len(data))))
        if "truncate" in route or "length" in route:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if "truncate" in route:
            self.wfile.write(data[:route["truncate"]])
            self.wfile.flush()
            return
        if "chunk_delay" in route:
            for i in range(0, len(data), 4):
                self.wfile.write(data[i:i + 4])
                self.wfile.flush()
                time.sleep(route["chunk_delay"])
            return
        self.wfile.write(data)


def self_signed(directory):
    cert, key = os.path.join(directory, "cert.pem"), os.path.join(directory, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes")
    parser.add_argument("--dir")
    parser.add_argument("--tls")
    parser.add_argument("--counts")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.lock = threading.Lock()
    server.counts = {}
    server.routes, server.routes_dir = {}, None
    if args.routes:
        with open(args.routes) as f:
            server.routes = json.load(f)
        server.routes_dir = os.path.dirname(os.path.abspath(args.routes))
    server.files = os.path.realpath(args.dir) if args.dir else None
    server.tls = bool(args.tls)
    server.counts_file = args.counts
    if args.tls:
        cert, key = self_signed(args.tls)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"PORT {server.server_port}", flush=True)
    # Ends with the test: when the parent goes away, standard input closes. Read in small
    # pieces, so that nothing piles up whatever is connected there.
    while sys.stdin.buffer.read1(4096):
        pass
    os._exit(0)


if __name__ == "__main__":
    main()
