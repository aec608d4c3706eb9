"""A file that appears complete or not at all, for the page's build scripts: written to a
temporary file beside it, then renamed over it; the temporary file goes on any failure."""

import os
import tempfile


def write_whole(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    suffix = os.path.splitext(path)[1]
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".threebody-", suffix=suffix)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
