#!/usr/bin/env python3
"""The page's script in one file: its ES modules bundled into one classic script.

    bundle_modules.py ENTRY OUT

ENTRY is a module of the page (page/main.js); the modules it imports from its own folder
("./bar.js") come first, each once, each in a function of its own that returns what it
exports, so that a module sees only its own names and those it imports. The page loads the
result as an ordinary script, from a web server and inside threebody.html alike (a module
script cannot be loaded from a file:// address).

The modules keep to a plain subset, checked here rather than left to half work:
    import { a, b as c } from './name.js';   (at the start of a line, may span lines)
    export function f / export async function f / export class C / export const a = ...
A name imported must be exported by its module; an import cycle, `export let` (whose value
others would not see change), `export default`, other import forms and modules outside the
folder are errors. OUT appears complete or not at all.
"""

import os
import re
import sys

# The shared helper beside this script, imported without leaving compiled files in the tree.
sys.dont_write_bytecode = True
from whole_file import write_whole  # noqa: E402

USAGE = "usage: bundle_modules.py ENTRY OUT"

IMPORT = re.compile(r"^import\s*\{([^}]*)\}\s*from\s*'\./([A-Za-z0-9_]+\.js)';[ \t]*$", re.M)
ANY_IMPORT = re.compile(r"^import\b", re.M)
EXPORT = re.compile(r"^export\s+(async\s+function|function|class|const)\s+([A-Za-z_$][\w$]*)",
                    re.M)
ANY_EXPORT = re.compile(r"^export\b.*$", re.M)
NAME = re.compile(r"^[A-Za-z_$][\w$]*$")


class BundleError(ValueError):
    pass


def parse_imports(module, text):
    """[(what, [(name, local)])] in the order written."""
    imports = []
    for m in IMPORT.finditer(text):
        pairs = []
        for part in m.group(1).split(","):
            part = part.strip()
            if not part:
                continue
            words = part.split()
            if len(words) == 1:
                name = local = words[0]
            elif len(words) == 3 and words[1] == "as":
                name, local = words[0], words[2]
            else:
                raise BundleError(f"{module}: cannot read the import of {part!r}")
            if not NAME.match(name) or not NAME.match(local):
                raise BundleError(f"{module}: cannot read the import of {part!r}")
            pairs.append((name, local))
        imports.append((m.group(2), pairs))
    if len(ANY_IMPORT.findall(text)) != len(imports):
        raise BundleError(f"{module}: an import other than import {{ ... }} from './NAME.js'")
    return imports


def parse_exports(module, text):
    names = [m.group(2) for m in EXPORT.finditer(text)]
    if len(ANY_EXPORT.findall(text)) != len(names):
        bad = [line for line in ANY_EXPORT.findall(text) if not EXPORT.match(line)]
        raise BundleError(f"{module}: an export this bundler does not take: {bad[0].strip()!r}")
    if len(set(names)) != len(names):
        raise BundleError(f"{module}: a name exported twice")
    return names


def bundle(entry):
    folder = os.path.dirname(os.path.abspath(entry))
    modules = {}  # name -> (text, imports, exports), in the order they are to run
    visiting = []

    def visit(name):
        if name in modules:
            return
        if name in visiting:
            raise BundleError("an import cycle: " + " -> ".join(visiting + [name]))
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            raise BundleError(f"{visiting[-1] if visiting else 'the entry'} imports {name}, "
                              "which is not in its folder")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        visiting.append(name)
        imports = parse_imports(name, text)
        for what, _ in imports:
            visit(what)
        visiting.pop()
        modules[name] = (text, imports, parse_exports(name, text))

    visit(os.path.basename(entry))

    def variable(name):
        return "module_" + name[:-3]

    parts = ["// The page's script, bundled from its modules by bundle_modules.py.\n",
             "(function () {\n'use strict';\n"]
    for name, (text, imports, exports) in modules.items():
        body = text
        for what, pairs in imports:
            exported = modules[what][2]
            for imported, _ in pairs:
                if imported not in exported:
                    raise BundleError(f"{name} imports {imported} from {what}, which does not "
                                      "export it")
        body = IMPORT.sub(lambda m: "const { " + ", ".join(
            n if n == l else f"{n}: {l}" for n, l in parse_imports(name, m.group(0))[0][1]) +
            " } = " + variable(m.group(2)) + ";", body)
        body = EXPORT.sub(lambda m: m.group(1) + " " + m.group(2), body)
        parts.append(f"\n// ---- {name}\nconst {variable(name)} = (function () {{\n")
        parts.append(body if body.endswith("\n") else body + "\n")
        parts.append("return { " + ", ".join(exports) + " };\n})();\n")
    parts.append("})();\n")
    return "".join(parts)


def main(argv):
    if len(argv) != 3:
        print(USAGE, file=sys.stderr)
        return 2
    try:
        write_whole(argv[2], bundle(argv[1]))
    except (OSError, BundleError) as e:
        print(f"bundle_modules.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
