"""The image_process filter end to end: sites made with generated images, the program run
on them, the files, links and log lines checked; remote images from a real HTTP server on
127.0.0.1.

Usage: image_process_test.py QUORVEL_BINARY
"""
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

QUORVEL = None
SERVER_SCRIPT = os.path.join(os.path.dirname(__file__), "..", "support", "http_server.py")
HEADER = re.compile(r"^(?:\x1b\[\d+m)?\S+ \S+ \u25b6 ([A-Z]{4}) [0-9a-f]+\x1b\[0m\s*(?:\d+/\s*\d+: )?")


def picture(w, h, mode="RGB"):
    im = Image.linear_gradient("L").resize((w, h))
    return Image.merge("RGB", (im, im.rotate(90).resize((w, h)), im)).convert(mode)


def jpeg_with_orientation(im, orientation):
    exif = Image.Exif()
    exif[0x0112] = orientation
    buf = io.BytesIO()
    im.save(buf, "JPEG", quality=90, exif=exif)
    return buf.getvalue()


def info(path):
    """Format, size and first luminance quantizer (JPEG) of an image file."""
    with Image.open(path) as im:
        q = im.quantization[0][0] if im.format == "JPEG" else None
        return im.format, im.size, q


def encoded(im, fmt, **kw):
    buf = io.BytesIO()
    im.save(buf, fmt, **kw)
    return buf.getvalue()


class Site:
    """A project directory: content pages with their templates, and image files."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qv-img-")
        self.write("config.yml", "")

    def write(self, rel, data):
        path = os.path.join(self.dir, "site", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)

    def page(self, content_dir, template_text, name="base.html"):
        self.write(os.path.join("content", content_dir, "README.md"), "text\n")
        if content_dir:
            self.write(os.path.join("content", content_dir, "config.yml"), f"Template: {name}\n")
        self.write(os.path.join("templates", name), template_text)

    def run(self, *extra):
        proc = subprocess.run([QUORVEL, "-in", "site", "-out", "out", "-create", *extra],
                              cwd=self.dir, capture_output=True, timeout=120)
        lines = []
        for line in proc.stderr.decode(errors="replace").splitlines():
            m = HEADER.match(line)
            lines.append(m.group(1) + " " + line[m.end():] if m else line)
        return proc.returncode, lines

    def out(self, rel):
        return os.path.join(self.dir, "out", rel)

    def read_out(self, rel):
        with open(self.out(rel), encoding="utf-8") as f:
            return f.read()

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Server:
    def __init__(self, files_dir):
        self.proc = subprocess.Popen(["/usr/bin/python3", SERVER_SCRIPT, "--dir", files_dir],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode()
        self.port = int(line.split()[1])

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def count(self, path):
        import urllib.request
        with urllib.request.urlopen(self.url("/__count?path=" + path)) as r:
            return int(r.read())

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdin.close()
        self.proc.stdout.close()


class LocalImages(unittest.TestCase):
    def setUp(self):
        self.site = Site()

    def tearDown(self):
        self.site.remove()

    def test_names_sizes_formats_and_the_second_run(self):
        s = self.site
        s.write("content/photo.jpg", encoded(picture(640, 480), "JPEG", quality=90))
        s.write("content/turned.jpg", jpeg_with_orientation(picture(64, 32), 6))
        s.write("content/scan.bmp", encoded(picture(50, 40), "BMP"))
        s.write("content/scan.tif", encoded(picture(50, 40, "RGBA"), "TIFF"))
        s.write("pics/top.png", encoded(picture(300, 200, "RGBA"), "PNG"))
        s.page("", "\n".join([
            'default={{ "photo.jpg"|image_process }}',
            'w300={{ "photo.jpg"|image_process:"w=300" }}',
            'fill={{ "photo.jpg"|image_process:"w=40,h=30,p=fill,a=TopLeft,q=60" }}',
            'turned={{ "turned.jpg"|image_process:"w=16,h=100,p=fit" }}',
            'bmp={{ "scan.bmp"|image_process:"w=25,f=scan.png" }}',
            'tif={{ "scan.tif"|image_process:"w=25,f=scan.gif" }}',
            'webp={{ "photo.jpg"|image_process:"w=64,f=small.webp,q=50" }}',
            'root={{ "/pics/top.png"|image_process:"w=30,h=20,p=fit" }}',
            'later={{ "photo.jpg"|image_process:"w=20,w=10,p=resize,q=0" }}',
        ]))
        status, lines = s.run()
        self.assertEqual(status, 0, lines)
        page = s.read_out("index.html")
        names = dict(line.split("=", 1) for line in page.splitlines())
        self.assertEqual(names, {
            "default": "fit_1920x1920_q075_photo.jpg",
            "w300": "resize_300x0_q000_photo.jpg",
            "fill": "fill_40x30_q060_photo.jpg",
            "turned": "fit_16x100_q000_turned.jpg",
            "bmp": "scan.png",
            "tif": "scan.gif",
            "webp": "small.webp",
            "root": "fit_30x20_q000_top.png",
            "later": "resize_10x0_q000_photo.jpg",
        })
        sizes = {k: info(s.out(v))[:2] for k, v in names.items()}
        self.assertEqual(sizes, {
            "default": ("JPEG", (640, 480)),   # fits already: unchanged size
            "w300": ("JPEG", (300, 225)),
            "fill": ("JPEG", (40, 30)),
            "turned": ("JPEG", (16, 32)),      # turned upright (32x64) first
            "bmp": ("PNG", (25, 20)),
            "tif": ("GIF", (25, 20)),
            "webp": ("WEBP", (64, 48)),
            "root": ("PNG", (30, 20)),
            "later": ("JPEG", (10, 8)),
        })
        # Quality: 95 when q is 0, else q (first luminance quantizer of the standard table).
        self.assertEqual(info(s.out(names["w300"]))[2], 2)
        self.assertEqual(info(s.out(names["default"]))[2], 8)
        for name in names.values():
            self.assertIn(f"NOTI finished image: out/{name}", lines)
            self.assertTrue(any(l.startswith("NOTI processing image from site/") and
                                l.endswith(f" to out/{name}") for l in lines), name)
        self.assertIn("NOTI processing image from site/pics/top.png to out/fit_30x20_q000_top.png",
                      lines)
        before = {n: os.path.getmtime(s.out(n)) for n in names.values()}

        status, lines = s.run()
        self.assertEqual(status, 0, lines)
        self.assertFalse([l for l in lines if "processing image" in l and "skipped" not in l])
        self.assertIn("NOTI skipped processing image from site/content/photo.jpg to "
                      "out/resize_300x0_q000_photo.jpg, file already exists", lines)
        self.assertEqual(sum("skipped processing image" in l for l in lines), len(names))
        self.assertEqual(before, {n: os.path.getmtime(s.out(n)) for n in names.values()})

    def test_a_source_newer_than_its_image_makes_it_again(self):
        s = self.site
        s.write("content/photo.png", encoded(picture(80, 60), "PNG"))
        s.page("", '{{ "photo.png"|image_process:"w=20" }}')
        made = "NOTI processing image from site/content/photo.png to out/resize_20x0_q000_photo.png"
        skipped = ("NOTI skipped processing image from site/content/photo.png to "
                   "out/resize_20x0_q000_photo.png, file already exists")
        status, lines = s.run()
        self.assertEqual(status, 0, lines)
        self.assertIn(made, lines)
        thumb = s.out("resize_20x0_q000_photo.png")
        source = os.path.join(s.dir, "site/content/photo.png")
        made_at = os.stat(thumb).st_mtime - 1000  # times in the past, so that a remade
        os.utime(thumb, (made_at, made_at))          # image is newer than all of them

        s.write("content/photo.png", encoded(picture(40, 40), "PNG"))  # edited: newer
        os.utime(source, (made_at + 10, made_at + 10))
        status, lines = s.run()
        self.assertEqual(status, 0, lines)
        self.assertIn(made, lines)
        self.assertEqual(info(thumb)[:2], ("PNG", (20, 20)))

        # Up to date now; and a source older than its image (a restored backup) is not newer.
        for source_time in (None, made_at - 10):
            if source_time:
                os.utime(source, (source_time, source_time))
            status, lines = s.run()
            self.assertEqual(status, 0, lines)
            self.assertIn(skipped, lines)
            self.assertNotIn(made, lines)

    def test_first_request_for_an_output_name_wins(self):
        s = self.site
        s.write("content/photo.jpg", encoded(picture(1600, 1200), "JPEG", quality=90))
        s.write("content/a/photo.jpg", encoded(picture(1600, 1200), "JPEG", quality=90))
        s.page("", "\n".join([
            '{{ "photo.jpg"|image_process:"w=40,f=/one.png" }}',
            '{{ "photo.jpg"|image_process:"w=80,f=/one.png" }}',
            '{{ "photo.jpg"|image_process:"w=40,f=/one.png" }}',
        ]))
        s.page("a", '{{ "photo.jpg"|image_process:"w=40,f=/one.png" }}', "a.html")
        status, lines = s.run()
        self.assertEqual(status, 0, lines)
        self.assertEqual(info(s.out("one.png"))[:2], ("PNG", (40, 30)))
        made = [l for l in lines if l.startswith("NOTI processing image")]
        self.assertEqual(made, ["NOTI processing image from site/content/photo.jpg to out/one.png"])
        first = "site/content/photo.jpg as resize_40x0_q000"
        self.assertEqual([l for l in lines if "skipped" in l], [
            "NOTI skipped processing image from site/content/photo.jpg to out/one.png, "
            f"the run already makes it from {first}",
            "NOTI skipped processing image from site/content/photo.jpg to out/one.png, "
            "file already exists",
            "NOTI skipped processing image from site/content/a/photo.jpg to out/one.png, "
            f"the run already makes it from {first}",
        ])

    def test_target_dir_and_deep_pages(self):
        s = self.site
        s.write("content/a/b/pic.png", encoded(picture(80, 60), "PNG"))
        s.write("content/pic.png", encoded(picture(80, 60), "PNG"))
        s.page("", 'root={{ "pic.png"|image_process:"w=8,t=/img" }}')
        s.page("a", "a", "a.html")
        s.page("a/b", 'deep={{ "pic.png"|image_process:"w=10,t=/img" }} '
                      'rel={{ "pic.png"|image_process:"w=12,t=thumbs/x" }}', "deep.html")
        status, lines = s.run("-logLevel", "info")
        self.assertEqual(status, 0, lines)
        self.assertEqual(s.read_out("index.html"), "root=/img/resize_8x0_q000_pic.png")
        self.assertEqual(s.read_out("a/b/index.html"),
                         "deep=../../img/resize_10x0_q000_pic.png "
                         "rel=thumbs/x/resize_12x0_q000_pic.png")
        self.assertTrue(os.path.isfile(s.out("img/resize_10x0_q000_pic.png")))
        self.assertTrue(os.path.isfile(s.out("a/b/thumbs/x/resize_12x0_q000_pic.png")))
        self.assertIn("INFO create image target dir: out/img", lines)
        self.assertIn("INFO create image target dir: out/a/b/thumbs/x", lines)

    def test_failures_that_do_not_end_the_run(self):
        s = self.site
        s.write("content/pic.png", encoded(picture(80, 60), "PNG"))
        # fit with a height of 0 gives an empty image, which cannot be written.
        s.page("", '{{ "pic.png"|image_process:"w=300,p=fit,f=empty.png" }}')
        status, lines = s.run()
        self.assertEqual(status, 0, lines)
        self.assertIn("ERRO filter:image_resize, could save image 'out/empty.png' "
                      "(Error: png: image has no pixels)", lines)
        self.assertFalse(os.path.exists(s.out("empty.png")))
        self.assertFalse([line for line in lines if "finished image" in line], lines)

    def test_failures_that_end_the_run(self):
        cases = [
            ('"pic.png"|image_process:"p=Fit,w=5,h=5"',
             "ERRO filter:image_resize, invalid p parameter 'Fit'"),
            ('"pic.png"|image_process:"p=fill,a=middle,w=5,h=5"',
             "ERRO filter:image_resize, unknown anchor a=middle definition"),
            ('"scan.bmp"|image_process:"w=5"',
             "ERRO filter:image_resize, invalid filename extension for image: "
             "out/resize_5x0_q000_scan.bmp"),
            ('"nothing.png"|image_process:"w=5"',
             "ERRO filter:image_resize, could not open image 'site/content/nothing.png' "
             "(Error: open site/content/nothing.png: no such file or directory)"),
            ('"broken.png"|image_process:"w=5"',
             "ERRO filter:image_resize, could not open image 'site/content/broken.png' "
             "(Error: png: unexpected end of data)"),
            ('"bomb.png"|image_process:"w=5"',
             "ERRO filter:image_resize, could not open image 'site/content/bomb.png' "
             "(Error: png: image too large: 100000x100000 pixels exceeds the limit of "
             "268435456 pixels)"),
        ]
        for template, message in cases:
            with self.subTest(template=template):
                s = Site()
                try:
                    good = encoded(picture(80, 60), "PNG")
                    s.write("content/pic.png", good)
                    s.write("content/broken.png", good[:len(good) // 2])
                    s.write("content/bomb.png", bomb_png())
                    s.write("content/scan.bmp", encoded(picture(20, 20), "BMP"))
                    s.page("", "{{ " + template + " }}")
                    status, lines = s.run()
                    self.assertEqual(status, 1, lines)
                    self.assertIn(message, lines)
                finally:
                    s.remove()

    def test_parameter_errors(self):
        cases = [
            ("w=300, h=200", "invalid image parameter:  h=200"),
            ("w=300,", "invalid image parameter: "),
            ("wh=3", "invalid image parameter: wh=3"),
            ("x=3", "invalid image parameter: x=3"),
            ("q=101", "could not convert image parameter to correct value type for 'q=101': "
                      "q= must be between 1 and 100"),
            ("q=-1", "could not convert image parameter to correct value type for 'q=-1': "
                     "q= must be between 1 and 100"),
            ("q=abc", "could not convert image parameter to correct value type for 'q=abc': "
                      'parsing "abc": invalid syntax'),
            ("f=../../../escape.png", "image output path '../../escape.png' is outside the "
                                      "output directory 'out'"),
        ]
        for param, message in cases:
            with self.subTest(param=param):
                s = Site()
                try:
                    s.page("", '{{ "pic.png"|image_process:"' + param + '" }}')
                    status, lines = s.run()
                    self.assertEqual(status, 1, lines)
                    self.assertTrue(any("filter:image_resize" in l and message in l
                                        for l in lines), lines)
                finally:
                    s.remove()


def bomb_png():
    import struct
    import zlib

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body)))
    ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", b"x") +
            chunk(b"IEND", b""))


class RemoteImages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.mkdtemp(prefix="qv-img-files-")
        os.makedirs(os.path.join(cls.files, "a"))
        os.makedirs(os.path.join(cls.files, "b"))
        with open(os.path.join(cls.files, "photo.jpg"), "wb") as f:
            f.write(encoded(picture(120, 90), "PNG"))        # PNG data, .jpg name
        with open(os.path.join(cls.files, "real.jpg"), "wb") as f:
            f.write(jpeg_with_orientation(picture(60, 30), 6))  # turned upright: 30x60
        with open(os.path.join(cls.files, "scan.bmp"), "wb") as f:
            f.write(encoded(picture(20, 20), "BMP"))
        with open(os.path.join(cls.files, "notes.png"), "w") as f:
            f.write("no image here")
        for d in ("a", "b"):
            with open(os.path.join(cls.files, d, "same.gif"), "wb") as f:
                f.write(encoded(picture(40, 40), "GIF"))
        cls.server = Server(cls.files)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.files, ignore_errors=True)

    def remote_name(self, prefix, url):
        return f"{prefix}_{hashlib.md5(url.encode()).hexdigest()}_{url.rsplit('/', 1)[1]}"

    def test_format_follows_the_data_and_each_address_is_fetched_once(self):
        s = Site()
        try:
            photo, real = self.server.url("/photo.jpg"), self.server.url("/real.jpg")
            a, b = self.server.url("/a/same.gif"), self.server.url("/b/same.gif")
            s.page("", "\n".join([
                '{{ "' + photo + '"|image_process:"w=60" }}',
                '{{ "' + real + '"|image_process:"w=30" }}',
                '{{ "' + a + '"|image_process:"w=10" }}',
                '{{ "' + b + '"|image_process:"w=10" }}',
            ]))
            s.page("second", '{{ "' + photo + '"|image_process:"w=30,h=30,p=fill" }}', "s.html")
            status, lines = s.run()
            self.assertEqual(status, 0, lines)
            want = [self.remote_name("resize_60x0_q000", photo),
                    self.remote_name("resize_30x0_q000", real),
                    self.remote_name("resize_10x0_q000", a),
                    self.remote_name("resize_10x0_q000", b)]
            self.assertEqual(s.read_out("index.html").splitlines(), want)
            self.assertNotEqual(want[2], want[3])
            self.assertEqual(info(s.out(want[0])), ("PNG", (60, 45), None))
            # Quality 75 when q is 0 for remote JPEGs.
            self.assertEqual(info(s.out(want[1])), ("JPEG", (30, 60), 8))
            fill = s.read_out("second/index.html")
            self.assertEqual(info(s.out("second/" + fill))[:2], ("PNG", (30, 30)))
            self.assertEqual(self.server.count("/photo.jpg"), 1)
            self.assertEqual(sum(f"requesting url via GET {photo}" in l for l in lines), 1)
        finally:
            s.remove()

    def test_failures_end_the_run(self):
        cases = [
            ("/scan.bmp", "ERRO filter:image_resize, unknown format 'bmp' for '{url}'"),
            ("/missing.png", "ERRO filter:image_resize, could not open image '{url}' (Error: "
                             "could read body from url '{url}': image: unknown format)"),
            ("/notes.png", "ERRO filter:image_resize, could not open image '{url}' (Error: "
                           "could read body from url '{url}': image: unknown format)"),
        ]
        for path, message in cases:
            with self.subTest(path=path):
                s = Site()
                try:
                    url = self.server.url(path)
                    s.page("", '{{ "' + url + '"|image_process:"w=5" }}')
                    status, lines = s.run()
                    self.assertEqual(status, 1, lines)
                    self.assertIn(message.format(url=url), lines)
                finally:
                    s.remove()


if __name__ == "__main__":
    QUORVEL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
