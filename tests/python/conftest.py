# SPDX-License-Identifier: Apache-2.0
# What the Python suites share: the built program and the sources, images
# that say where they came from, curve knob text, and the morvane program
# run in a test's own folder, stopped by its process id if it overruns.
import os
import signal
import subprocess
import sys
from pathlib import Path

import numpy as np
import OpenImageIO as oiio
import pytest

PROGRAM = os.environ["MORVANE_PROGRAM"]
SOURCE_DIR = Path(os.environ["MORVANE_SOURCE_DIR"])
BUILD_DIR = Path(os.environ["MORVANE_BUILD_DIR"])
EXAMPLES = SOURCE_DIR / "examples"

# A quadrilateral whose destination is the source moved by (5, -3).
QUAD = np.array([[10, 10], [50, 12], [48, 40], [12, 38]], dtype=float)
MOVE = np.array([5.0, -3.0])


def run(command, cwd, timeout=120, env=None):
    """Runs a program to its end, killing it by its process id when it overruns."""
    process = subprocess.Popen(
        command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True
    )
    try:
        out, err = process.communicate(timeout=timeout)
    finally:
        if process.poll() is None:
            os.kill(process.pid, signal.SIGKILL)
            process.wait()
    return subprocess.CompletedProcess(command, process.returncode, out, err)


def morvane(args, cwd):
    result = run([PROGRAM, *args], cwd)
    assert result.returncode == 0, result.stderr
    return result


def python(code, cwd, timeout=120):
    """Runs `code` in a fresh /usr/bin/python3 with this environment."""
    return run([sys.executable, "-c", code], cwd, timeout)


def write_coded_image(path, width, height, salt=0.0):
    """A float image whose pixels say where they are: red (X + 0.5) / 1000,
    green (Y + 0.5) / 1000 with Y counted from the bottom, blue a pattern."""
    x = np.arange(width, dtype=np.float32)
    y = np.arange(height, dtype=np.float32)[::-1]  # the file's first row is the top one
    pixels = np.empty((height, width, 4), dtype=np.float32)
    pixels[..., 0] = (x[None, :] + 0.5) / 1000
    pixels[..., 1] = (y[:, None] + 0.5) / 1000
    pixels[..., 2] = ((x[None, :] * 7 + y[:, None] * 13) % 64) / 64 + salt
    pixels[..., 3] = 1
    write_image(path, pixels)


def write_image(path, pixels, format=oiio.FLOAT):
    out = oiio.ImageOutput.create(str(path))
    assert out, oiio.geterror()
    height, width, channels = pixels.shape
    assert out.open(str(path), oiio.ImageSpec(width, height, channels, format)), out.geterror()
    assert out.write_image(pixels), out.geterror()
    out.close()


def read_image(path):
    """An image file's pixels as float32 (height, width, channels), top row first."""
    buffer = oiio.ImageBuf(str(path))
    pixels = buffer.get_pixels(oiio.FLOAT)
    assert not buffer.has_error, buffer.geterror()
    return pixels


def curve_text(curves):
    """A curve knob's text holding `curves`, (closed, points (n, 2) or (n, 6))
    pairs, and no keyshapes, as a script holds it."""
    points = sum(len(p) for _, p in curves)
    text = f"2 {points} {len(curves)} 0 {{ 1 {len(curves)} 0 0"
    for closed, p in curves:
        p = np.asarray(p, dtype=float)
        if p.shape[1] == 2:
            p = np.hstack([p, np.zeros((len(p), 4))])
        text += f" {{ 1 {len(p)} {int(closed)} 0\n"
        text += "".join(" ".join(f"{v:g}" for v in row) + " 0\n" for row in p)
        text += "}"
    return text + " } { 1 0 0 0 0 }"


@pytest.fixture
def coded_script(tmp_path):
    """A 64 x 48 position-coded image warped by a quadrilateral moved by
    (5, -3), over frames 1 to 3, with a Write of float EXR files."""
    write_coded_image(tmp_path / "a.exr", 64, 48)
    write_coded_image(tmp_path / "b.exr", 64, 48, 0.5)
    moved = QUAD + MOVE
    text = (
        "Root { first_frame 1 last_frame 3 }\n"
        "Read { name A file a.exr }\n"
        "Read { name B file b.exr }\n"
        "Morvane { name M inputs {A B} showwhat srcwarp\n"
        f" srcgrid {{{curve_text([(True, QUAD)])}}}\n"
        f" dstgrid {{{curve_text([(True, moved)])}}}\n"
        "}\n"
        "Write { name W inputs {M} file out.####.exr datatype float channels rgba }\n"
    )
    (tmp_path / "warp.zy").write_text(text)
    return tmp_path / "warp.zy"
