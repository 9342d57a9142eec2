# SPDX-License-Identifier: Apache-2.0
# A node's messages reach Python's warnings module, as NodeWarning, once
# the call that caused them returns; filters apply to them as to any
# warning, and nothing is printed behind Python's back.
import warnings

import numpy as np
import pytest

import morvane
from conftest import MOVE, QUAD, curve_text, python, write_coded_image

MESSAGE = (
    "Node M: Curve points that are not finite (NaN or infinite) in dstgrid were left out of "
    "the warp."
)


def script_text():
    source = np.vstack([QUAD, [[11, 24]]])
    moved = np.vstack([QUAD + MOVE, [[np.nan, 21]]])
    return (
        "Root { first_frame 1 last_frame 2 }\nRead { name A file a.exr }\n"
        "Morvane { name M inputs {A A} showwhat srcwarp\n"
        f" srcgrid {{{curve_text([(True, source)])}}}\n"
        f" dstgrid {{{curve_text([(True, moved)])}}}\n}}\n"
        "Write { name W inputs {M} file out.#.exr }\n"
    )


@pytest.fixture
def script(tmp_path):
    write_coded_image(tmp_path / "a.exr", 64, 48)
    (tmp_path / "nan.zy").write_text(script_text())
    return morvane.Script.load(tmp_path / "nan.zy")


def test_a_nodes_warning_is_a_python_warning(script):
    with pytest.warns(morvane.NodeWarning) as caught:
        script.node("M").render(1)
    assert [str(w.message) for w in caught] == [MESSAGE]
    assert caught[0].filename == __file__  # where the call was made
    # The node says it once, however often it renders.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        script.node("M").render(2)
        script.render()


def test_warnings_made_errors_raise_after_the_call(script, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error", morvane.NodeWarning)
        with pytest.raises(morvane.NodeWarning, match="left out of the warp"):
            script.render()
    # The render itself was done before the warning was raised.
    assert sorted(p.name for p in tmp_path.glob("out.*.exr")) == ["out.1.exr", "out.2.exr"]


def test_the_message_is_shown_by_python_alone(tmp_path):
    write_coded_image(tmp_path / "a.exr", 64, 48)
    (tmp_path / "nan.zy").write_text(script_text())
    result = python("import morvane\nmorvane.Script.load('nan.zy').node('M').render(1)\n", tmp_path)
    assert result.returncode == 0, result.stderr
    assert f"NodeWarning: {MESSAGE}" in result.stderr
    assert "morvane: warning" not in result.stderr
