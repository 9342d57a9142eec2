# SPDX-License-Identifier: Apache-2.0
# Ctrl+C and SIGTERM stop a render from Python as they stop `morvane
# render`: at the next row, with every file written before whole and
# nothing of the frame it stopped left; then Python handles the signal as
# it would have (KeyboardInterrupt, or the end of the process).
import os
import signal
import subprocess
import sys

import pytest

from conftest import EXAMPLES, read_image

CHILD = f"""
import morvane, os
script = morvane.Script.load({str(EXAMPLES / "morph.zy")!r})
# Relative to the script's folder otherwise.
script.node("Frames")["file"] = os.path.abspath("out/m.####.exr")
def progress(done, total, image):
    print(image.path, flush=True)
try:
    script.render(frames=(1, 2000), progress=progress)
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


@pytest.mark.parametrize("stop", [signal.SIGINT, signal.SIGTERM])
def test_a_signal_stops_the_render_and_leaves_whole_files(tmp_path, stop):
    # Unbuffered: readline then takes the first line and no more, so that
    # a line already in the pipe is left to communicate, which reads the
    # pipe itself and not what a buffer took.
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD], cwd=tmp_path, stdout=subprocess.PIPE, bufsize=0
    )
    try:
        first = child.stdout.readline().decode().strip()
        assert first.endswith("m.0001.exr"), first
        os.kill(child.pid, stop)
        rest = child.communicate(timeout=120)[0].decode()
    finally:
        if child.poll() is None:
            os.kill(child.pid, signal.SIGKILL)
            child.wait()
    if stop == signal.SIGINT:
        assert child.returncode == 0
        assert rest.splitlines()[-1] == "interrupted"
    else:
        assert child.returncode == -signal.SIGTERM
        assert "interrupted" not in rest
    written = [first] + [line for line in rest.splitlines() if line.endswith(".exr")]
    files = sorted(os.listdir(tmp_path / "out"))
    assert files == sorted(os.path.basename(path) for path in written)
    assert len(files) < 2000
    for name in files:
        assert read_image(tmp_path / "out" / name).shape == (200, 300, 3)
