# SPDX-License-Identifier: Apache-2.0
# morvane.track against `morvane track` on the example's moving plate: the
# same keyshapes from the same tracker, the script changed in the tracked
# knob alone, every request that does not fit a ValueError and footage that
# cannot be read a RenderError, each changing nothing.
import shutil

import pytest

import morvane
from conftest import EXAMPLES, morvane as run_morvane


@pytest.fixture(scope="module")
def shot(tmp_path_factory):
    """A copy of the examples with the moving plate rendered."""
    folder = tmp_path_factory.mktemp("shot")
    shutil.copytree(EXAMPLES / "images", folder / "images")
    for name in ("cat-plate.zy", "follow.zy"):
        shutil.copy(EXAMPLES / name, folder / name)
    morvane.Script.load(folder / "cat-plate.zy").render()
    return folder


def test_a_track_sets_what_morvane_track_sets(shot, tmp_path):
    run_morvane(
        ["track", str(shot / "follow.zy"), "--node", "Morph", "--knob", "dstgrid",
         "--frames", "1-24", "--curves", "1-5", "--save", str(tmp_path / "tracked.zy"), "--quiet"],
        tmp_path,
    )
    script = morvane.Script.load(shot / "follow.zy")
    before = script.text()
    calls = []
    result = morvane.track(
        script.node("Morph"), "dstgrid", (1, 24), curves=[0, 1, 2, 3, 4],
        progress=lambda done, total, frame: calls.append((done, total, frame)),
    )
    assert script.text() == (tmp_path / "tracked.zy").read_text()
    assert script.text() != before
    assert result.knob == "dstgrid"
    assert result.keyed == list(range(1, 25))
    assert script.node("Morph").keyshapes("dstgrid") == [float(f) for f in range(1, 25)]
    assert calls[-1][:2] == (len(calls), len(calls)) and [c[2] for c in calls][-1] == 24


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"knob": "blend"}, "blend"),
        ({"knob": "dstgrid", "frames": (3, 3)}, "A track needs at least two frames"),
        ({"knob": "dstgrid", "frames": None}, "A track needs its frames"),
        ({"knob": "dstgrid", "frames": (1, 30)}, "30"),
        ({"knob": "dstgrid", "curves": [-1]}, "Curves are counted from 0, so -1 is none"),
        ({"knob": "dstgrid", "curves": [9]}, "9|10"),
        ({"knob": "dstgrid", "direction": "sideways"}, "'forward', 'backward' or 'between'"),
        ({"knob": "dstgrid", "motion": "wobbly"}, "wobbly"),
        ({"knob": "dstgrid", "progress": 7}, "progress must be a callable"),
    ],
)
def test_a_request_that_does_not_fit_is_a_value_error(shot, arguments, message):
    script = morvane.Script.load(shot / "follow.zy")
    before = script.text()
    arguments = {"frames": (1, 24), **arguments}
    with pytest.raises(ValueError, match=message):
        morvane.track(script.node("Morph"), arguments.pop("knob"), arguments.pop("frames"),
                      **arguments)
    assert script.text() == before


def test_footage_that_cannot_be_read_is_a_render_error(shot, tmp_path):
    shutil.copytree(shot, tmp_path / "shot")
    (tmp_path / "shot" / "plate" / "cat.0007.png").unlink()
    script = morvane.Script.load(tmp_path / "shot" / "follow.zy")
    before = script.text()
    with pytest.raises(morvane.RenderError, match="cat.0007.png"):
        morvane.track(script.node("Morph"), "dstgrid", (1, 24))
    assert script.text() == before


def test_a_progress_callback_that_raises_stops_the_track(shot):
    script = morvane.Script.load(shot / "follow.zy")
    before = script.text()

    def stop(done, total, frame):
        if frame == 5:
            raise KeyError("enough")

    with pytest.raises(KeyError, match="enough"):
        morvane.track(script.node("Morph"), "dstgrid", (1, 24), progress=stop)
    assert script.text() == before


def test_a_progress_callback_cannot_use_the_script_being_tracked(shot):
    script = morvane.Script.load(shot / "follow.zy")
    with pytest.raises(RuntimeError, match="is busy with the render or track"):
        morvane.track(script.node("Morph"), "dstgrid", (1, 24),
                      progress=lambda done, total, frame: script.text())
