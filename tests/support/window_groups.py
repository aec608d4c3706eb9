"""Checks that the ctest groups of the window tests pick every test of their folder exactly
once: a test no group picks would never run in the suite, and one picked twice runs twice.

Usage: window_groups.py FOLDER GROUP...   where each GROUP is FILE|MARKS|KEYWORDS (KEYWORDS
may be empty), as threebody_window_pytest passes them to pytest's -m and -k.
Exit status 0 when every test is picked once, 1 otherwise (naming the tests).
"""

import collections
import sys

try:
    import pytest
except ImportError:
    print("missing pytest: install the Debian package python3-pytest "
          "(scripts/install-deps test installs it)")
    sys.exit(1)


class Collected:
    def __init__(self):
        self.ids = []

    def pytest_collection_finish(self, session):
        self.ids = [item.nodeid for item in session.items]


def collected(folder, args):
    plugin = Collected()
    status = pytest.main(["-q", "--collect-only", "-p", "no:cacheprovider", "--rootdir", folder,
                          *args],
                         plugins=[plugin])
    if status not in (0, 5):  # 5: nothing picked
        sys.exit(f"window_groups: pytest could not collect {args} (status {status})")
    return plugin.ids


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    folder, groups = sys.argv[1], sys.argv[2:]
    # The ids are relative to the folder, pytest's root in every call.
    every = collected(folder, [folder])
    picks = collections.Counter()
    for group in groups:
        file, marks, keywords = group.split("|")
        picks.update(collected(folder, [file, "-m", marks] +
                               (["-k", keywords] if keywords else [])))
    never = [t for t in every if picks[t] == 0]
    twice = [t for t, n in picks.items() if n > 1]
    for t in never:
        print(f"no ctest group runs {t}")
    for t in twice:
        print(f"{picks[t]} ctest groups run {t}")
    print(f"{len(every)} window tests, each in one ctest group" if not never and not twice
          else f"{len(never) + len(twice)} of {len(every)} window tests wrongly grouped")
    return 1 if never or twice else 0


if __name__ == "__main__":
    sys.exit(main())
