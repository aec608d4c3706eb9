#!/usr/bin/env python3
"""The one-file page's inliner on small pages: what it writes in, what it refuses, and that
a refused page leaves no file behind."""

import os
import subprocess
import sys
import tempfile
import unittest

INLINER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "inline_page.py")


class InlinePage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="threebody-inline-test-")
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def inline(self, page, files):
        out = os.path.join(self.dir, "out.html")
        args = [sys.executable, INLINER, self.write("index.html", page), out]
        args += [f"{name}={self.write(name, text)}" for name, text in files.items()]
        run = subprocess.run(args, capture_output=True, text=True, timeout=30)
        written = None
        if os.path.isfile(out):
            with open(out, encoding="utf-8") as f:
                written = f.read()
        return run, written

    def test_style_and_scripts_written_in_in_order(self):
        page = ('<!doctype html>\n<html lang="en">\n<head><link rel="icon" href="data:,">\n'
                '<link rel="stylesheet" href="a.css"></head>\n<body>\n'
                '<script src="one.js"></script>\n<script src="two.js" async></script>\n'
                '</body>\n</html>\n')
        run, out = self.inline(page, {"a.css": "p { color: red }\n", "one.js": "var a = 1;\n",
                                      "two.js": 'var s = "</script>";\n'})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn('<html data-one-file lang="en">', out)
        self.assertIn("<style>\np { color: red }\n</style>", out)
        self.assertLess(out.index("var a = 1;"), out.index("var s"))
        # A script's own "</script" would end its element early.
        self.assertIn('var s = "<\\/script>";', out)
        self.assertNotIn(" src=", out)
        self.assertNotIn("stylesheet", out)
        self.assertIn('href="data:,"', out)

    def test_refusals(self):
        page = '<html>\n<script src="one.js"></script>\n<img src="picture.png">\n</html>\n'
        cases = [
            ("a file not given", page.replace('<img src="picture.png">\n', ""), {}, "one.js"),
            ("a reference left", page, {"one.js": ""}, "picture.png"),
            ("a file not used", page.replace('<img src="picture.png">\n', ""),
             {"one.js": "", "two.js": ""}, "two.js"),
            ("a comment opener", page.replace('<img src="picture.png">\n', ""),
             {"one.js": "var a = '<!--';"}, "<!--"),
        ]
        for what, text, files, named in cases:
            with self.subTest(what):
                run, out = self.inline(text, files)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(named, run.stderr)
                self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
                self.assertIsNone(out, "a refused page was written")
                self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".")), [])

    def test_a_page_that_cannot_be_put_in_place_leaves_nothing(self):
        # The output's name is taken by a folder: the rename fails after the page was written
        # beside it, and the temporary file goes.
        os.mkdir(os.path.join(self.dir, "out.html"))
        run, _ = self.inline("<html>\n</html>\n", {})
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(len(run.stderr.strip().splitlines()), 1, run.stderr)
        self.assertIn("out.html", run.stderr)
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith(".")), [])
        self.assertEqual(os.listdir(os.path.join(self.dir, "out.html")), [])

    def test_usage(self):
        run = subprocess.run([sys.executable, INLINER, "index.html"], capture_output=True,
                             text=True, timeout=30)
        self.assertEqual(run.returncode, 2)
        self.assertIn("usage:", run.stderr)


if __name__ == "__main__":
    unittest.main()
