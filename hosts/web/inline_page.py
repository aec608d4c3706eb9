#!/usr/bin/env python3
"""The page in one file: index.html with its style sheet and scripts written into it.

    inline_page.py PAGE OUT NAME=PATH...

Each <link rel="stylesheet" href="NAME"> becomes a <style> and each <script src="NAME"> an
inline <script> holding the file at PATH (the program's script is the one built with its
WebAssembly inside, so nothing else is fetched). A page that refers to a file not named here
is an error rather than a page that would half work. The <html> element gets data-one-file,
which tells the page that it needs no web server. OUT appears complete or not at all.
"""

import re
import sys

# The shared helper beside this script, imported without leaving compiled files in the tree.
sys.dont_write_bytecode = True
from whole_file import write_whole  # noqa: E402

USAGE = "usage: inline_page.py PAGE OUT NAME=PATH..."

LINK = re.compile(r'<link rel="stylesheet" href="([^"]+)">')
SCRIPT = re.compile(r'<script src="([^"]+)"( async)?></script>')
# Any other reference to a file beside the page.
REFERENCE = re.compile(r'\b(?:src|href)="(?!data:|#|https?:)([^"]+)"')


def script_text(name, text):
    # Inside a <script> element, "</script" ends it and "<!--" changes how the rest is read;
    # in JavaScript "<\/" means "</" in strings and patterns alike.
    text = text.replace("</script", "<\\/script").replace("</SCRIPT", "<\\/SCRIPT")
    if "<!--" in text:
        raise ValueError(f"{name} holds \"<!--\", which an inline script cannot")
    return text


def inline(page, files):
    used = set()

    def read(name):
        if name not in files:
            raise ValueError(f"the page refers to {name}, which is not given")
        used.add(name)
        with open(files[name], encoding="utf-8") as f:
            return f.read()

    page = LINK.sub(lambda m: "<style>\n" + read(m.group(1)) + "</style>", page)
    page = SCRIPT.sub(
        lambda m: "<script>\n" + script_text(m.group(1), read(m.group(1))) + "</script>",
        page)
    # Only what is left of the page itself: the inlined files may hold anything.
    outside = re.sub(r"<(style|script)>.*?</\1>", "", page, flags=re.S)
    left = REFERENCE.findall(outside)
    if left:
        raise ValueError("the page still refers to " + ", ".join(left))
    unused = set(files) - used
    if unused:
        raise ValueError("the page does not use " + ", ".join(sorted(unused)))
    if page.count("<html") != 1:
        raise ValueError("the page has no one <html> element")
    return page.replace("<html", "<html data-one-file", 1)


def main(argv):
    if len(argv) < 3 or any("=" not in a for a in argv[3:]):
        print(USAGE, file=sys.stderr)
        return 2
    files = dict(a.split("=", 1) for a in argv[3:])
    try:
        with open(argv[1], encoding="utf-8") as f:
            page = f.read()
        write_whole(argv[2], inline(page, files))
    except (OSError, ValueError) as e:
        print(f"inline_page.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
