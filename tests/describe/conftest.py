"""The program under test, as --threebody PATH gives it."""
import os

import pytest


def pytest_addoption(parser):
    parser.addoption("--threebody", default=os.environ.get("THREEBODY"),
                     help="the threebody program under test (default: $THREEBODY)")


@pytest.fixture(scope="session")
def threebody(pytestconfig):
    path = pytestconfig.getoption("threebody")
    if not path or not os.access(path, os.X_OK):
        pytest.fail(f"no program to test: give --threebody PATH or THREEBODY ({path!r})")
    return os.path.abspath(path)
