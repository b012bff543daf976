#!/usr/bin/python3
"""Serves a site written by the output functions with a real Apache httpd and checks that
the generated .htaccess files deliver the precompressed companions and the redirects.

Usage: apache_test.py <apache_site binary>. Exits 77 (skipped) when Apache is not installed.
"""
import gzip
import http.client
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

APACHE = "/usr/sbin/apache2"
MODULES = "/usr/lib/apache2/modules"
SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_config(root, site, port):
    user = ""
    if os.geteuid() == 0:
        # Apache refuses to serve as root; the site tree is readable by everyone.
        user = "User www-data\nGroup www-data\n"
    modules = ["mpm_event", "authz_core", "mime", "dir", "rewrite", "headers"]
    loads = "".join(f"LoadModule {m}_module {MODULES}/mod_{m}.so\n" for m in modules)
    conf = f"""ServerRoot "{root}"
ServerName 127.0.0.1
Listen 127.0.0.1:{port}
PidFile "{root}/httpd.pid"
ErrorLog "{root}/error.log"
LogLevel warn
DefaultRuntimeDir "{root}"
{loads}{user}TypesConfig /etc/mime.types
DocumentRoot "{site}"
DirectoryIndex index.html
<Directory "{site}">
  AllowOverride All
  Require all granted
</Directory>
"""
    path = os.path.join(root, "httpd.conf")
    with open(path, "w") as f:
        f.write(conf)
    return path


def wait_until_listening(proc, port, root):
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            break
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    log = open(os.path.join(root, "error.log")).read() if os.path.exists(os.path.join(root, "error.log")) else ""
    sys.exit(f"apache did not start (status {proc.poll()}):\n{log}")


def get(port, path, accept=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    headers = {"Accept-Encoding": accept} if accept else {"Accept-Encoding": "identity"}
    conn.request("GET", path, headers=headers)
    resp = conn.getresponse()
    body = resp.read()
    conn.close()
    return resp, body


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def main():
    if not os.path.exists(APACHE):
        print("apache2 is not installed: skipped")
        return SKIP
    site_tool = sys.argv[1]
    os.umask(0o022)
    root = tempfile.mkdtemp(prefix="qv-apache-")
    os.chmod(root, 0o755)
    site = os.path.join(root, "site")
    os.mkdir(site, 0o755)
    proc = None
    try:
        subprocess.run([site_tool, site], check=True)
        port = free_port()
        conf = write_config(root, site, port)
        proc = subprocess.Popen([APACHE, "-f", conf, "-DFOREGROUND"])
        wait_until_listening(proc, port, root)

        def plain(name):
            return open(os.path.join(site, name), "rb").read()

        for name, ctype in [("index.html", "text/html"), ("style.css", "text/css"),
                            ("app.js", "application/javascript")]:
            for accept, encoding, suffix in [("br", "br", ".br"), ("gzip", "gzip", ".gz"),
                                             ("gzip, deflate, br", "br", ".br")]:
                resp, body = get(port, "/" + name, accept)
                what = f"{name} with Accept-Encoding {accept!r}"
                check(resp.status == 200, f"{what}: status {resp.status}")
                check(resp.getheader("Content-Encoding") == encoding,
                      f"{what}: Content-Encoding {resp.getheader('Content-Encoding')!r}")
                # Header names and values are compared as HTTP treats them: without case.
                check((resp.getheader("Content-Type") or "").lower() == f"{ctype}; charset=utf-8",
                      f"{what}: Content-Type {resp.getheader('Content-Type')!r}")
                check("accept-encoding" in (resp.getheader("Vary") or "").lower(),
                      f"{what}: Vary {resp.getheader('Vary')!r}")
                check(body == plain(name + suffix), f"{what}: body is not the {suffix} companion")
            check(gzip.decompress(plain(name + ".gz")) == plain(name), f"{name}.gz does not decode")
            resp, body = get(port, "/" + name)
            check(resp.status == 200 and body == plain(name), f"{name} plain: not the plain file")
            check(resp.getheader("Content-Encoding") is None,
                  f"{name} plain: Content-Encoding {resp.getheader('Content-Encoding')!r}")

        resp, body = get(port, "/notes.txt", "br")
        check(body == plain("notes.txt") and resp.getheader("Content-Encoding") is None,
              "notes.txt without companion: not served plain")

        # The root rules also apply to pages in subdirectories.
        resp, body = get(port, "/de/index.html", "gzip")
        check(body == plain("de/index.html.gz"), "de/index.html with gzip: not the companion")

        for path, target in [("/", "/de/"), ("/en/", "/en/../de/")]:
            resp, _ = get(port, path)
            location = resp.getheader("Location") or ""
            check(resp.status == 302 and location.endswith(f"127.0.0.1:{port}{target}"),
                  f"{path}: status {resp.status}, Location {location!r}, expected {target}")
    finally:
        if proc is not None:
            os.kill(proc.pid, signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(proc.pid, signal.SIGKILL)
                proc.wait()
        if failures and os.path.exists(os.path.join(root, "error.log")):
            print(open(os.path.join(root, "error.log")).read())
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("apache checks:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
