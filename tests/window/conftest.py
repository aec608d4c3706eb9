"""The window tests' fixtures (tests/support/window_fixtures.py): --threebody PATH, a virtual X
server per test module (`display`, `screen`), `window_manager`, `launch` for the program in a
window, a scratch `home` and `figure`. Run as

    /usr/bin/python3 -m pytest tests/window/playback_test.py --threebody build/release/app/threebody -k pause
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from window_fixtures import *  # noqa: E402,F401,F403
