"""scripts/install-deps as a user meets it, with stand-ins for id, sudo, dpkg-query and apt-get
first on PATH, so that nothing is installed: the line before installing, apt's lines shown only
on a failure, and the one "as root run" hint for every user who cannot install, whose command
works pasted as it stands. Run by ctest as `python3 -m pytest`."""

import os
import pty
import re
import shlex
import shutil
import subprocess

import pytest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "install-deps")

# What the stand-ins do, set per test through the environment:
#   FAKE_UID     what id -u says
#   FAKE_SUDO    "none" (not installed), "nopasswd", "password" (asks at a terminal and then
#                lets in), "refused" (asks, then "may not run sudo"), "ask" (asks, no terminal)
#   FAKE_APT     "ok" or "fail" (the install fails after unpacking)
# Every apt-get call is logged to FAKE_LOG.
STAND_INS = {
    "id": """#!/bin/sh
[ "$1" = "-u" ] && { echo "$FAKE_UID"; exit 0; }
exec /usr/bin/id "$@"
""",
    "dpkg-query": """#!/bin/sh
exit 1
""",
    "sudo": """#!/bin/bash
[ "$FAKE_SUDO" = none ] && { echo "sudo: not here" >&2; exit 127; }
if [ "$1" = -n ]; then
  [ "$FAKE_SUDO" = nopasswd ] && { shift; exec "$@"; }
  echo "sudo: a password is required" >&2; exit 1
fi
if [ "$1" = -v ]; then
  [ -t 0 ] || { echo "sudo: a terminal is required" >&2; exit 1; }
  [ "$FAKE_SUDO" = password ] && exit 0
  echo "Sorry, user $(whoami) may not run sudo on $(hostname)." >&2; exit 1
fi
exec "$@"
""",
    "apt-get": """#!/bin/bash
echo "apt-get $*" >>"$FAKE_LOG"
case " $* " in
  *" update "*) exit 0 ;;
  *" --assume-no "*)
    echo "The following NEW packages will be installed:"
    echo "  cmake cmake-data libsdl2-dev"
    echo "0 upgraded, 14 newly installed, 0 to remove and 0 not upgraded."
    echo "Need to get 0 B/12.5 MB of archives."
    echo "After this operation, 61.2 MB of additional disk space will be used."
    echo "Do you want to continue? [Y/n] N"
    echo "Abort."
    exit 1 ;;
  *" install "*)
    echo "Unpacking cmake-data (3.25.1-1) ..."
    echo "Setting up cmake (3.25.1-1) ..."
    [ "$FAKE_APT" = fail ] && { echo "E: Sub-process /usr/bin/dpkg returned an error code (1)"; exit 100; }
    exit 0 ;;
esac
exit 2
""",
}


@pytest.fixture
def stand_ins(tmp_path):
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for name, text in STAND_INS.items():
        path = bin_dir / name
        path.write_text(text)
        path.chmod(0o755)
    return tmp_path


# What the script and the stand-ins use besides the stand-ins; nothing else is on PATH, so
# that no real sudo or apt-get can be reached.
TOOLS = ("bash", "sh", "true", "sed", "mktemp", "cat", "rm", "env", "grep", "whoami", "hostname")


def run(stand_ins, uid, sudo, apt="ok", terminal=False):
    bin_dir = stand_ins / "bin"
    for tool in TOOLS:
        found = shutil.which(tool)
        assert found, f"{tool} is not installed"
        (bin_dir / tool).symlink_to(found)
    if sudo == "none":
        (bin_dir / "sudo").unlink()
    env = dict(os.environ, PATH=str(bin_dir), FAKE_UID=str(uid), FAKE_SUDO=sudo, FAKE_APT=apt,
               FAKE_LOG=str(stand_ins / "apt.log"), TMPDIR=str(stand_ins))
    if terminal:
        leader, follower = pty.openpty()
        p = subprocess.run([str(bin_dir / "bash"), SCRIPT, "run"], env=env, stdin=follower,
                           stdout=subprocess.PIPE, stderr=follower, timeout=30)
        os.close(follower)
        err = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:
                break
            if not chunk:
                break
            err += chunk
        os.close(leader)
        return p.returncode, p.stdout.decode(), err.decode().replace("\r\n", "\n")
    p = subprocess.run([str(bin_dir / "bash"), SCRIPT, "run"], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=30)
    return p.returncode, p.stdout, p.stderr


def apt_calls(stand_ins):
    log = stand_ins / "apt.log"
    return log.read_text().splitlines() if log.exists() else []


HINT = re.compile(r"install-deps: missing Debian packages: (.+); as root run: (.+)")


@pytest.mark.parametrize("sudo, terminal", [
    ("none", False),      # no sudo at all
    ("refused", True),    # sudo, but this user may not use it
    ("ask", False),       # sudo that wants a password, and no terminal to ask at
])
def test_a_user_who_cannot_install_gets_one_line_to_run_as_root(stand_ins, sudo, terminal):
    status, out, err = run(stand_ins, 1000, sudo, terminal=terminal)
    assert status == 1
    hint_lines = [line for line in err.splitlines() if HINT.fullmatch(line)]
    assert len(hint_lines) == 1, err
    assert apt_calls(stand_ins) == [], "nothing is installed"
    packages, command = HINT.fullmatch(hint_lines[0]).groups()
    # Pasted as it stands into a root shell: apt-get update, then a non-interactive install
    # of exactly the packages named.
    steps = [shlex.split(step) for step in command.split(" && ")]
    assert steps[0] == ["apt-get", "update"]
    assert steps[1][:2] == ["apt-get", "install"] and "-y" in steps[1]
    named = [word for word in steps[1][2:] if not word.startswith("-")]
    assert named == packages.split() and "cmake" in named


@pytest.mark.parametrize("uid, sudo, terminal", [
    (0, "none", False),          # root
    (1000, "nopasswd", False),   # sudo without a password
    (1000, "password", True),    # sudo that asks at the terminal
])
def test_installing_says_how_much_first_and_hides_apts_lines(stand_ins, uid, sudo, terminal):
    status, out, err = run(stand_ins, uid, sudo, terminal=terminal)
    assert status == 0, err
    lines = [line for line in err.splitlines() if line.startswith("install-deps:")]
    assert lines[0] == ("install-deps: installing 14 packages (10 named, the rest what they "
                        "need): 0 B/12.5 MB to download, 61.2 MB more on disk"), err
    assert "Unpacking" not in err + out and "Setting up" not in err + out
    calls = apt_calls(stand_ins)
    assert [c.split()[1] for c in calls] == ["update", "install", "install"]
    assert "-y" in calls[-1].split()


def test_a_failed_install_shows_apts_lines(stand_ins):
    status, out, err = run(stand_ins, 0, "none", apt="fail")
    assert status == 1
    assert "install-deps: apt-get install failed:" in err
    assert "Unpacking cmake-data (3.25.1-1) ..." in err
    assert "returned an error code" in err
