"""Runs pytest as `python3 -m pytest` does, after making sure it is there: a machine without
it fails the test and is told which Debian package to install, never passes untested."""

import sys

try:
    import pytest
except ImportError:
    print("missing pytest: install the Debian package python3-pytest "
          "(scripts/install-deps test installs it)")
    sys.exit(1)

sys.exit(pytest.main(sys.argv[1:]))
