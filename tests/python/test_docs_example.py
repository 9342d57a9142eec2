# SPDX-License-Identifier: Apache-2.0
# The pipeline of docs/python.md, run as written from a copy of the
# repository's top folder, and what it writes checked by its pixels.
import re
import shutil

import numpy as np

import morvane
from conftest import EXAMPLES, SOURCE_DIR, python, read_image


def srgb_coded(linear):
    """The sRGB transfer function, piecewise, of values clipped to 0..1."""
    value = np.clip(linear, 0, 1)
    return np.where(value <= 0.0031308, 12.92 * value, 1.055 * value ** (1 / 2.4) - 0.055)


def pipeline():
    page = (SOURCE_DIR / "docs" / "python.md").read_text()
    section = page[page.index("## A pipeline") :]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_documented_pipeline_runs_as_written(tmp_path):
    shutil.copytree(EXAMPLES / "images", tmp_path / "examples" / "images")
    result = python(pipeline(), tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""

    frames = sorted((tmp_path / "morph-frames").iterdir())
    assert [f.name for f in frames] == [f"morph.{n:04d}.png" for n in range(1, 13)]
    astronaut = read_image(EXAMPLES / "images" / "astronaut.png")
    cat = read_image(EXAMPLES / "images" / "chelsea.png")
    # The morph starts on the astronaut as it is and ends on the cat as it is.
    assert np.array_equal(read_image(frames[0])[..., :3], astronaut)
    assert np.array_equal(read_image(frames[-1])[..., :3], cat)

    # The saved script renders what was written, sRGB-coded to 8 bits (within
    # a level of the formula) where the picture is opaque (elsewhere the
    # colour is coded unpremultiplied).
    saved = morvane.Script.load(tmp_path / "my-morph.zy")
    middle = saved.node("Morph").render(6)
    written = read_image(frames[5])
    opaque = middle[..., 3] >= 1
    assert opaque.mean() > 0.7
    coded = srgb_coded(middle[..., :3])
    assert np.abs(written[..., :3] - coded)[opaque].max() <= 1 / 255
    assert np.abs(written[..., 3] - middle[..., 3]).max() <= 0.5 / 255 + 1e-6
    assert np.abs(coded - astronaut).max() > 0.2
    assert len(saved.node("Morph").curves("dstgrid")) == 3

    # The mapping printed: the nose tip comes from inside the picture.
    mapped = np.array(re.findall(r"[-\d.]+", result.stdout), dtype=float)
    assert mapped.shape == (2,) and 0 < mapped[0] < 300 and 0 < mapped[1] < 200
