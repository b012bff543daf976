"""-serve with a real browser: headless Chromium keeps a page open while a content file
changes, and the page reloads by itself (the server sees the page fetched again after the
rebuild). Every wait is bounded; the browser is killed however the test ends.

Usage: browser_test.py QUORVEL_BINARY
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from serve_test import BASE, CONFIG, WAIT, write

QUORVEL = None


class BrowserTest(unittest.TestCase):
    def setUp(self):
        if not shutil.which("chromium"):
            self.skipTest("chromium is not installed (scripts/install-deps.sh installs it)")
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="qv-browser-"))
        self.site = os.path.join(self.dir, "site")
        write(f"{self.site}/config.yml", CONFIG)
        write(f"{self.site}/templates/base.html", BASE)
        write(f"{self.site}/content/README.md", "Before the change.\n")
        write(f"{self.site}/assets/style.css", "body { color: #123456; }\n")
        self.log = []
        self.cond = threading.Condition()
        self.server = subprocess.Popen(
            [QUORVEL, "-in", self.site, "-out", f"{self.dir}/out", "-create", "-serve", "-port",
             "0", "-logLevel", "info"], stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read_log, daemon=True).start()
        self.browser = None

    def _read_log(self):
        for line in self.server.stderr:
            with self.cond:
                self.log.append(line)
                self.cond.notify_all()

    def wait_log(self, pattern, count=1):
        """The match of the count-th log line that matches `pattern`."""
        with self.cond:
            found = lambda: [m for line in self.log if (m := re.search(pattern, line))]
            ok = self.cond.wait_for(lambda: len(found()) >= count, timeout=WAIT)
            self.assertTrue(ok, f"no {pattern!r} #{count} in the log:\n" + "".join(self.log))
            return found()[count - 1]

    def tearDown(self):
        if self.browser and self.browser.poll() is None:
            os.killpg(self.browser.pid, signal.SIGKILL)
            self.browser.wait()
        if hasattr(self, "server"):
            if self.server.poll() is None:
                self.server.kill()
                self.server.wait()
            self.server.stderr.close()
            shutil.rmtree(self.dir, ignore_errors=True)

    def test_open_page_reloads_after_a_change(self):
        port = self.wait_log(r"serving \S+ at http://127\.0\.0\.1:(\d+)/").group(1)
        self.browser = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
             "--disable-dev-shm-usage", "--no-first-run", f"--user-data-dir={self.dir}/profile",
             "--remote-debugging-port=0", f"http://127.0.0.1:{port}/"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.wait_log(r"GET / 200")
        write(f"{self.site}/content/README.md", "After the change.\n")
        self.wait_log(r"rebuilt in \d+ ms")
        with self.cond:
            rebuilt_at = next(i for i, line in enumerate(self.log) if "rebuilt in" in line)
        self.wait_log(r"GET / 200", count=2)
        with self.cond:
            fetched = [i for i, line in enumerate(self.log) if re.search(r"GET / 200", line)]
        self.assertGreater(fetched[1], rebuilt_at, "".join(self.log))

        os.killpg(self.browser.pid, signal.SIGTERM)
        self.browser.wait(timeout=WAIT)
        self.server.send_signal(signal.SIGTERM)
        self.assertEqual(self.server.wait(timeout=WAIT), 0)


if __name__ == "__main__":
    QUORVEL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
