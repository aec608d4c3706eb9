#!/usr/bin/env python3
"""The page's module bundler on small modules: the order they run in, what each sees, and
the forms it refuses, leaving no file behind."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

BUNDLER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bundle_modules.py")


class BundleModules(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="threebody-bundle-test-")
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def bundle(self, modules, entry="main.js"):
        for name, text in modules.items():
            with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
                f.write(text)
        out = os.path.join(self.dir, "out", "page.js")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        run = subprocess.run([sys.executable, BUNDLER, os.path.join(self.dir, entry), out],
                             capture_output=True, text=True, timeout=30)
        written = None
        if os.path.exists(out):
            with open(out, encoding="utf-8") as f:
                written = f.read()
        # Nothing half written is left beside it either.
        self.assertEqual([n for n in os.listdir(os.path.dirname(out)) if n != "page.js"], [])
        return run, written

    def refused(self, modules, pattern):
        run, written = self.bundle(modules)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIsNone(written)
        self.assertRegex(run.stderr, "^bundle_modules.py: " + pattern)
        self.assertEqual(run.stderr.count("\n"), 1, "one line")

    def test_dependencies_first_each_once_in_a_scope_of_its_own(self):
        run, out = self.bundle({
            "main.js": "import { shout } from './b.js';\nimport { two as both, one } from "
                       "'./a.js';\nconst local = 1;\nshout(both + one + local);\n",
            "a.js": "import { shout } from './b.js';\nconst local = 2;\n"
                    "export const one = local;\nexport function two() { return 2; }\n",
            "b.js": "export function shout(x) { console.log(x); }\n"
                    "export class Quiet {}\nexport async function later() {}\n",
        })
        self.assertEqual(run.returncode, 0, run.stderr)
        starts = [m.group(1) for m in re.finditer(r"^// ---- (\S+)$", out, re.M)]
        self.assertEqual(starts, ["b.js", "a.js", "main.js"])
        # Each module is a function that returns what it exports; two modules' own "local"
        # stay apart.
        self.assertIn("const module_b = (function () {", out)
        self.assertIn("return { shout, Quiet, later };", out)
        self.assertIn("return { one, two };", out)
        self.assertIn("const { shout } = module_b;", out)
        self.assertIn("const { two: both, one } = module_a;", out)
        self.assertEqual(out.count("const local"), 2)
        self.assertNotRegex(out, r"^\s*(import|export)\b")
        self.assertIn("function shout(x)", out)
        self.assertIn("async function later()", out)
        self.assertTrue(out.rstrip().endswith("})();"))

    def test_an_import_over_several_lines(self):
        run, out = self.bundle({
            "main.js": "import {\n  a,\n  b,\n} from './m.js';\na(b);\n",
            "m.js": "export const a = 1;\nexport const b = 2;\n",
        })
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("const { a, b } = module_m;", out)

    def test_refused_forms(self):
        cases = [
            ({"main.js": "import { nothing } from './m.js';\n", "m.js": "export const a = 1;\n"},
             "main.js imports nothing from m.js, which does not export it"),
            ({"main.js": "import { a } from './m.js';\n",
              "m.js": "import { b } from './main.js';\nexport const a = 1;\n"},
             "an import cycle: main.js -> m.js -> main.js"),
            ({"main.js": "export let changing = 1;\n"}, "main.js: an export"),
            ({"main.js": "export default 1;\n"}, "main.js: an export"),
            ({"main.js": "export { a };\nconst a = 1;\n"}, "main.js: an export"),
            ({"main.js": "import * as m from './m.js';\n", "m.js": ""}, "main.js: an import"),
            ({"main.js": "import { a } from '../m.js';\n"}, "main.js: an import"),
            ({"main.js": "import { a } from './gone.js';\n"},
             "main.js imports gone.js, which is not in its folder"),
            ({"main.js": "export const a = 1;\nexport function a() {}\n"},
             "main.js: a name exported twice"),
        ]
        for modules, pattern in cases:
            with self.subTest(pattern):
                self.refused(modules, re.escape(pattern))

    def test_usage(self):
        run = subprocess.run([sys.executable, BUNDLER], capture_output=True, text=True,
                             timeout=30)
        self.assertEqual(run.returncode, 2)
        self.assertIn("usage:", run.stderr)


if __name__ == "__main__":
    unittest.main()
