"""-serve end to end: the program started on a free port, pages fetched over HTTP, sources
changed under it, the reload and error events read from the event stream, companions chosen
by Accept-Encoding, escapes refused, and SIGTERM ending it with status 0.

Usage: serve_test.py QUORVEL_BINARY
"""
import filecmp
import gzip
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

QUORVEL = None
WAIT = 20  # seconds any single step may take at most

CONFIG = """Webserver: {Type: none}
Assets: {Action: copy, FromPath: assets, ToPath: assets, Compress: true}
Compress:
  GZIP: true
  Brotli: true
  Extensions: {.css: text/css}
"""
BASE = """<!DOCTYPE html>
<html><head><title>{{ Meta.Title }}</title></head>
<body><main>{{ Body }}</main></body></html>
"""


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def raw_get(port, target, headers=(), method="GET"):
    """Status, headers (lower-case names) and body of one request sent byte for byte."""
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as s:
        lines = [f"{method} {target} HTTP/1.1", "Host: 127.0.0.1", "Connection: close", *headers]
        s.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    status_line, *header_lines = head.decode("latin-1").split("\r\n")
    fields = {}
    for line in header_lines:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return int(status_line.split()[1]), fields, body


def stream_status(port):
    """The status with which the event stream answers a new page."""
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as s:
        s.sendall(b"GET /__quorvel/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        return int(s.recv(64).split()[1])


class Events:
    """The event stream as a page reads it, read on a thread; events are (name, data)."""

    def __init__(self, port, since):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        self.sock.sendall(f"GET /__quorvel/events?since={since} HTTP/1.1\r\n"
                          "Host: 127.0.0.1\r\n\r\n".encode())
        self.events = []
        self.answered = False  # the server's answer has begun: the page holds its place
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        buffer = b""
        try:
            while chunk := self.sock.recv(4096):
                buffer += chunk
                with self.cond:
                    self.answered = True
                    self.cond.notify_all()
                # Events, and the comment the server sends when nothing happened for a while.
                pattern = rb"event: (\S+)\r?\ndata: ([^\r\n]*)|: (keep-alive)\r?\n"
                for name, data, quiet in re.findall(pattern, buffer):
                    with self.cond:
                        self.events.append((name.decode() or quiet.decode(), data.decode()))
                        self.cond.notify_all()
                buffer = re.sub(rb"(?s).*(?:" + pattern + rb")", b"", buffer)
        except OSError:
            pass

    def wait(self, name):
        """The next event but keep-alive comments, which must be `name`."""
        deadline = time.monotonic() + WAIT
        while True:
            with self.cond:
                left = deadline - time.monotonic()
                if not self.cond.wait_for(lambda: self.events, timeout=max(0, left)):
                    raise AssertionError(f"no {name} event within {WAIT} s")
                event = self.events.pop(0)
            if event[0] != "keep-alive" or name == "keep-alive":
                break
        assert event[0] == name, event
        return event[1]

    def wait_answered(self):
        with self.cond:
            if not self.cond.wait_for(lambda: self.answered, timeout=WAIT):
                raise AssertionError(f"no answer on the event stream within {WAIT} s")

    def close(self):
        self.sock.close()


class ServeTest(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="qv-serve-"))
        self.site = os.path.join(self.dir, "site")
        self.out = os.path.join(self.dir, "out")
        write(f"{self.site}/config.yml", CONFIG)
        write(f"{self.site}/templates/base.html", BASE)
        write(f"{self.site}/content/README.md", "---\nMeta: {Title: Home}\n---\nFirst text.\n")
        write(f"{self.site}/content/sub/README.md", "Sub page.\n")
        write(f"{self.site}/assets/style.css", "body { color: #123456; }\n" * 20)
        # Things a normal run leaves alone in the output: a link to a secret outside it and
        # a directory whose name would break a header if it were echoed.
        write(f"{self.dir}/private/secret.txt", "TOPSECRET")
        os.makedirs(self.out)
        os.symlink(f"{self.dir}/private", f"{self.out}/leak")
        os.makedirs(f"{self.out}/odd\r\nX-Injected: 1")
        write(f"{self.out}/odd\r\nX-Injected: 1/index.html", "<body>odd</body>")
        self.log = []
        self.proc = subprocess.Popen(
            [QUORVEL, "-in", self.site, "-out", self.out, "-serve", "-port", "0",
             "-logLevel", "info"], stderr=subprocess.PIPE, text=True)
        self.serving = threading.Event()
        self.log_read = threading.Event()
        threading.Thread(target=self._read_log, daemon=True).start()
        self.assertTrue(self.serving.wait(WAIT), "".join(self.log))

    def _read_log(self):
        for line in self.proc.stderr:
            self.log.append(line)
            if m := re.search(r"serving \S+ at http://127\.0\.0\.1:(\d+)/", line):
                self.port = int(m.group(1))
                self.serving.set()
        self.log_read.set()

    def tearDown(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def get(self, target, *headers, method="GET"):
        return raw_get(self.port, target, headers, method)

    def wait_for_page(self, target, text):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if text in self.get(target)[2].decode():
                return
            time.sleep(0.05)
        self.fail(f"{target} never showed {text!r}")

    def test_rebuilds_reloads_reports_errors_and_stops(self):
        status, headers, body = self.get("/")
        self.assertEqual(status, 200)
        self.assertIn("First text.", body.decode())
        self.assertIn("/__quorvel/events?since=0", body.decode())
        self.assertIn("</script></body>", body.decode())
        self.assertNotIn(b"<script", read(f"{self.out}/index.html"))  # only answers carry it

        events = Events(self.port, 0)
        write(f"{self.site}/content/README.md", "---\nMeta: {Title: Home}\n---\nSecond text.\n")
        self.assertEqual(events.wait("reload"), "1")
        self.assertIn("Second text.", self.get("/")[2].decode())

        # A directory made while serving is built, and watched from then on.
        write(f"{self.site}/content/fresh/README.md", "Fresh page.\n")
        events.wait("reload")
        self.wait_for_page("/fresh/", "Fresh page.")
        write(f"{self.site}/content/fresh/README.md", "Fresher page.\n")
        events.wait("reload")
        self.wait_for_page("/fresh/", "Fresher page.")

        # A broken template: the error with its file and line, the last good site served.
        write(f"{self.site}/templates/base.html", BASE.replace("<main>", "<main>{% if %}"))
        error = json.loads(events.wait("build-error"))
        self.assertEqual((error["file"], error["line"], error["column"], error["sender"]),
                         (f"{self.site}/templates/base.html", 3, 16, "parser"))
        self.assertIn("'if' needs a condition", error["message"])
        self.assertIn("Second text.", self.get("/")[2].decode())
        self.assertEqual(self.get("/sub/")[0], 200)
        late = Events(self.port, 3)  # a page opened now sees the error at once
        self.assertIn("needs a condition", late.wait("build-error"))
        late.close()

        write(f"{self.site}/templates/base.html", BASE.replace("<main>", "<main class=fixed>"))
        events.wait("reload")
        page = self.get("/")[2].decode()
        self.assertIn("<main class=fixed>", page)
        generation = int(re.search(r"since=(\d+)", page).group(1))
        events.close()

        # The output is what a normal run leaves; the staging directory goes with the server.
        ref = os.path.join(self.dir, "ref")
        subprocess.run([QUORVEL, "-in", self.site, "-out", ref, "-create"], check=True,
                       stderr=subprocess.DEVNULL)
        self.assert_same_tree(ref, self.out)

        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.proc.wait(timeout=WAIT), 0)
        self.log_read.wait(WAIT)
        self.assertEqual(sorted(os.listdir(self.dir)), ["out", "private", "ref", "site"])
        log = "".join(self.log)
        # Every good rebuild made a new generation, however the watcher cut the changes.
        self.assertEqual(len(re.findall(r"rebuilt in \d+ ms", log)), generation, log)
        self.assertEqual(len(re.findall(r"rebuild failed after \d+ ms: .*needs a condition", log)),
                         1, log)
        self.assertIn("stopping", log)
        self.assert_one_log(log)

    def assert_one_log(self, log):
        """The builds' lines are part of the server's log: one run of record numbers, the
        output directory's paths, and each build's own counters on the lines about it."""
        headers = re.findall(r"\u25b6 [A-Z]{4} ([0-9a-f]+)\x1b\[0m (.*)", log)
        self.assertEqual([int(n, 16) for n, _ in headers], list(range(1, len(headers) + 1)), log)
        self.assertNotIn("quorvel-staging", log)
        self.assertIn(f"writing to output file: {self.out}/index.html", log)
        done = None
        for _, message in headers:
            if m := re.fullmatch(r"( *\d+/ *\d+: )done", message):
                done = m.group(1)
            elif "rebuilt in" in message:
                self.assertTrue(message.startswith(done), (message, done))
                self.assertNotRegex(done, r"^ *0/")

    def assert_same_tree(self, ref, out):
        for root, dirs, files in os.walk(ref):
            rel = os.path.relpath(root, ref)
            for name in files:
                self.assertTrue(filecmp.cmp(os.path.join(root, name),
                                            os.path.join(out, rel, name), shallow=False),
                                os.path.join(rel, name))
        built = {os.path.relpath(os.path.join(r, f), out) for r, _, fs in os.walk(out) for f in fs}
        expected = {os.path.relpath(os.path.join(r, f), ref) for r, _, fs in os.walk(ref) for f in fs}
        self.assertEqual(built - expected, {"odd\r\nX-Injected: 1/index.html"})

    def test_serves_files_as_a_web_server_would(self):
        css = read(f"{self.site}/assets/style.css")
        status, headers, body = self.get("/assets/style.css", "Accept-Encoding: gzip, br")
        self.assertEqual((status, headers.get("content-encoding")), (200, "br"))
        self.assertEqual(body, read(f"{self.out}/assets/style.css.br"))
        self.assertEqual(headers["content-type"], "text/css; charset=utf-8")
        self.assertEqual(headers["vary"], "Accept-Encoding")
        status, headers, body = self.get("/assets/style.css", "Accept-Encoding: gzip, br;q=0")
        self.assertEqual((headers.get("content-encoding"), gzip.decompress(body)), ("gzip", css))
        status, headers, body = self.get("/assets/style.css")
        self.assertEqual((headers.get("content-encoding"), body), (None, css))
        self.assertEqual(self.get("/assets/style.css", f"If-None-Match: {headers['etag']}")[0], 304)

        status, headers, _ = self.get("/sub")
        self.assertEqual((status, headers["location"]), (301, "/sub/"))
        status, headers, _ = self.get("/odd%0D%0AX-Injected:%201")
        self.assertEqual(status, 301)
        self.assertEqual(headers["location"], "/odd%0D%0AX-Injected%3A%201/")
        self.assertNotIn("x-injected", headers)
        self.assertEqual(self.get("/nothing.html")[0], 404)

        for target in ["/../private/secret.txt", "/%2e%2e/private/secret.txt",
                       "/%2E%2E%2Fprivate%2Fsecret.txt", "/..%2f..%2fprivate/secret.txt",
                       "/leak/secret.txt", "/leak/", "/%252e%252e/private/secret.txt",
                       "/assets/%2e%2e/%2e%2e/private/secret.txt", "/%00/../leak"]:
            status, _, body = self.get(target)
            self.assertIn(status, (400, 404), target)
            self.assertNotIn(b"TOPSECRET", body, target)

        # Ranges: one of a file; several, or any of a page (built in memory), get it whole.
        data = os.urandom(300_000)
        with open(f"{self.out}/big.bin", "wb") as f:
            f.write(data)
        status, headers, body = self.get("/big.bin", "Range: bytes=100000-")
        self.assertEqual((status, headers["content-range"], body),
                         (206, "bytes 100000-299999/300000", data[100000:]))
        status, headers, _ = self.get("/big.bin", "Range: bytes=300000-")
        self.assertEqual((status, headers["content-range"]), (416, "bytes */300000"))
        page = "<body>" + "x" * 1_600_000 + "</body>"
        write(f"{self.out}/big.html", page)
        status, _, body = self.get("/big.html", "Range: bytes=" + ",".join(["0-"] * 2700))
        self.assertEqual(status, 200)
        self.assertLess(len(body), len(page) + 10_000)
        self.assertTrue(body.startswith(page[:-len("</body>")].encode()))
        status, headers, _ = self.get("/..")
        self.assertEqual((status, headers["location"]), (301, "/"))

        # A second server on the same output would swap it under this one.
        second = subprocess.run([QUORVEL, "-in", self.site, "-out", self.out, "-serve", "-port",
                                 "0"], stderr=subprocess.PIPE, text=True, timeout=WAIT)
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assertIn(f"another quorvel -serve already serves the output directory '{self.out}'",
                      second.stderr)
        self.assertEqual(self.get("/")[0], 200)

        # Bodies are refused before they are read: this one is never sent.
        for method, code in [("POST", 405), ("GET", 413)]:
            status, _, _ = self.get("/", "Content-Length: 5000000000", method=method)
            self.assertEqual(status, code, method)

        # Closed pages give their places back: 32 pages listen at most.
        pages = [Events(self.port, 0) for _ in range(32)]
        for page in pages:
            page.wait_answered()
        self.assertEqual(stream_status(self.port), 503)
        for page in pages:
            page.close()
        deadline = time.monotonic() + WAIT
        while stream_status(self.port) != 200:
            self.assertLess(time.monotonic(), deadline, "closed pages kept their places")
            time.sleep(0.2)

        self.proc.send_signal(signal.SIGINT)
        self.assertEqual(self.proc.wait(timeout=WAIT), 0)


class RefusalTest(unittest.TestCase):
    def test_refused_before_the_build(self):
        with tempfile.TemporaryDirectory() as tmp, socket.socket() as taken:
            # As another server would hold it: with SO_REUSEPORT, which a second listener
            # must not share.
            taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            write(f"{tmp}/site/config.yml", CONFIG)
            write(f"{tmp}/site/templates/base.html", BASE)
            write(f"{tmp}/site/content/README.md", "Text.\n")
            cases = [
                (["-out", f"{tmp}/out", "-port", str(port)],
                 f"could not listen on 127.0.0.1 port {port} (address in use); try -port 0"),
                (["-out", f"{tmp}/site/content/html", "-port", "0"],
                 f"output directory '{tmp}/site/content/html' lies inside '{tmp}/site/content', "
                 "which -serve watches for changes"),
            ]
            # A link inside content/ to the output: a rebuild would swap what it links to.
            os.symlink("../../html", f"{tmp}/site/content/mirror")
            cases += [
                (["-out", f"{tmp}/html", "-port", "0"],
                 f"'{tmp}/site/content/mirror', which -serve watches for changes, lies inside the "
                 f"output directory '{tmp}/html'"),
                (["-out", f"{tmp}/site", "-port", "0"],
                 f"'{tmp}/site/config.yml', which -serve watches for changes, lies inside the "
                 f"output directory '{tmp}/site'"),
                (["-out", tmp, "-port", "0"], f"lies inside the output directory '{tmp}'"),
            ]
            for args, message in cases:
                run = subprocess.run([QUORVEL, "-in", f"{tmp}/site", "-create", "-serve", *args],
                                     stderr=subprocess.PIPE, text=True, timeout=WAIT)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(message, run.stderr)
                self.assertNotIn("done", run.stderr)
                self.assertFalse(os.path.exists(f"{tmp}/out/index.html"))
                self.assertEqual(read(f"{tmp}/site/content/README.md"), b"Text.\n")
                self.assertEqual([n for n in os.listdir(tmp) if "quorvel" in n], [])
                self.assertEqual(sorted(os.listdir(f"{tmp}/site")),
                                 ["config.yml", "content", "templates"])


class Server:
    """A server on `tmp`/site started with `flags`, as a context: its port once it serves,
    its log as read so far; killed if still running at the end."""

    def __init__(self, tmp, *flags):
        self.proc = subprocess.Popen(
            [QUORVEL, "-in", f"{tmp}/site", "-out", f"{tmp}/out", "-create", "-serve", "-port",
             "0", *flags], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.log = []
        for line in self.proc.stderr:
            self.log.append(line)
            if m := re.search(r"serving \S+ at http://127\.0\.0\.1:(\d+)/", line):
                self.port = int(m.group(1))
                break
        else:
            self.proc.wait()
            raise AssertionError(f"{flags}: no serving line: {''.join(self.log)}")
        self.reader = threading.Thread(target=lambda: self.log.extend(self.proc.stderr),
                                       daemon=True)
        self.reader.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(WAIT)
        self.proc.stderr.close()

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        return self.proc.wait(timeout=WAIT)


def make_site(tmp, base=BASE, readme="Text.\n"):
    write(f"{tmp}/site/config.yml", CONFIG)
    write(f"{tmp}/site/templates/base.html", base)
    write(f"{tmp}/site/content/README.md", readme)
    write(f"{tmp}/site/assets/style.css", "p { color: red }\n")


class FirstBuildTest(unittest.TestCase):
    def test_a_failed_first_build_is_served_at_every_log_level(self):
        for flags in (["-logLevel", "error"], ["-progress"]):
            with tempfile.TemporaryDirectory() as tmp:
                tmp = os.path.realpath(tmp)
                make_site(tmp, base=BASE.replace("<main>", "<main>{% if %}"))
                with Server(tmp, *flags) as server:
                    self.assertIn("needs a condition", "".join(server.log), flags)
                    events = Events(server.port, 0)
                    self.assertIn("needs a condition", events.wait("build-error"), flags)
                    write(f"{tmp}/site/templates/base.html", BASE)
                    events.wait("reload")
                    events.close()
                    self.assertIn("Text.", raw_get(server.port, "/")[2].decode(), flags)
                    self.assertEqual(server.stop(), 0, flags)


class AssetsMoveTest(unittest.TestCase):
    def test_a_new_assets_source_is_watched(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = os.path.realpath(tmp)
            make_site(tmp)
            write(f"{tmp}/site/design/style.css", "p { color: green }\n")
            with Server(tmp) as server:
                events = Events(server.port, 0)
                # Saved as editors do: written beside it, then renamed onto it.
                write(f"{tmp}/site/config.yml.new", CONFIG.replace("FromPath: assets",
                                                                   "FromPath: design"))
                os.rename(f"{tmp}/site/config.yml.new", f"{tmp}/site/config.yml")
                events.wait("reload")
                self.assertIn(b"green", raw_get(server.port, "/assets/style.css")[2])
                # The new source is watched.
                write(f"{tmp}/site/design/style.css", "p { color: blue }\n")
                events.wait("reload")
                self.assertIn(b"blue", raw_get(server.port, "/assets/style.css")[2])
                events.close()
                self.assertEqual(server.stop(), 0)


class CheckTest(unittest.TestCase):
    def test_broken_links_are_warnings_that_go_once_fixed(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = os.path.realpath(tmp)
            make_site(tmp, readme="[a](sub/gone.html) [b](sub/#nowhere)\n")
            write(f"{tmp}/site/content/sub/README.md", "Sub.\n")
            with Server(tmp, "-check") as server:
                # Broken links do not fail the build: the site is served, the pages warn.
                self.assertIn("<a href=\"sub/gone.html\">", raw_get(server.port, "/")[2].decode())
                events = Events(server.port, 0)
                warnings = json.loads(events.wait("build-warnings"))["warnings"]
                self.assertEqual([(w["page"], w["link"]) for w in warnings],
                                 [(f"{tmp}/out/index.html", "sub/gone.html"),
                                  (f"{tmp}/out/index.html", "sub/#nowhere")])
                log = "".join(server.log)
                self.assertIn("WARN", "".join(l for l in server.log if "sub/#nowhere" in l))
                self.assertNotIn("the link check found broken links", log)

                write(f"{tmp}/site/content/README.md", "[a](sub/) [b](sub/index.html)\n")
                events.wait("reload")
                events.close()
                page = raw_get(server.port, "/")[2].decode()
                self.assertIn("<a href=\"sub/\">", page)
                since = re.search(r"since=(\d+)", page).group(1)
                fixed = Events(server.port, since)
                fixed.wait("keep-alive")  # the first thing said: nothing to warn about
                fixed.close()
                self.assertEqual(server.stop(), 0)


if __name__ == "__main__":
    QUORVEL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
