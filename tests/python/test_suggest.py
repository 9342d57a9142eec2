# SPDX-License-Identifier: Apache-2.0
# morvane.new and morvane.suggest against `morvane new` and `morvane
# suggest` on the example's photographs: the same scripts from the same
# library calls, and each refusal with the right exception, writing nothing.
import os
import shutil
import warnings

import numpy as np
import pytest

import morvane
from conftest import EXAMPLES, SOURCE_DIR, morvane as run_morvane, write_coded_image


@pytest.fixture
def photos(tmp_path):
    shutil.copytree(EXAMPLES / "images", tmp_path / "images")
    return tmp_path / "images"


@pytest.fixture
def pair(tmp_path):
    """A photograph and its copy warped by four points moved a few pixels,
    the frame's border pinned: the two share most of their features."""
    shutil.copy(SOURCE_DIR / "tests" / "data" / "coffee.png", tmp_path / "coffee.png")
    script = morvane.Script.parse(
        "Read { name P file coffee.png }\nMorvane { name M inputs {P P} showwhat srcwarp }\n"
        "Write { name W inputs {M} file warped.png }\n",
        folder=tmp_path,
    )
    border = np.array([[0, 0], [600, 0], [600, 400], [0, 400]], dtype=float)
    points = [np.array([p], dtype=float) for p in ([200, 150], [400, 150], [300, 250], [300, 100])]
    moves = ([6, 4], [-5, 3], [4, -6], [-3, -4])
    script.node("M").set_curves(
        {
            "srcgrid": [(True, border)] + [(False, p) for p in points],
            "dstgrid": [(True, border)] + [(False, p + m) for p, m in zip(points, moves)],
        }
    )
    script.render()
    return tmp_path / "coffee.png", tmp_path / "warped.png"


def test_new_writes_the_script_morvane_new_writes(pair, tmp_path):
    a, b = pair
    run_morvane(["new", str(a), str(b), "-o", str(tmp_path / "cli.zy"), "--suggest",
                 "--frames", "1-12"], tmp_path)
    script = morvane.new(a, b, tmp_path / "py.zy", frames=(1, 12), suggest=True)
    assert isinstance(script, morvane.Script) and script.name == str(tmp_path / "py.zy")
    saved = (tmp_path / "py.zy").read_text()
    assert saved == (tmp_path / "cli.zy").read_text().replace("renders/cli.", "renders/py.")
    assert script.text() == saved
    morph = script.node("Morph")
    assert len(morph.curves("srcgrid")) > 10  # suggested pairs and the border
    assert (script.first_frame, script.last_frame) == (1, 12)
    assert morph.render(6).shape == (400, 600, 4)


def test_new_without_suggestions_pins_the_border_alone(photos, tmp_path):
    script = morvane.new(photos / "astronaut.png", photos / "chelsea.png", tmp_path / "m.zy")
    curves = script.node("Morph").curves("srcgrid")
    assert len(curves) == 1 and curves[0].closed
    assert curves[0].points[:, :2].tolist() == [[0, 0], [300, 0], [300, 200], [0, 200]]
    assert (script.first_frame, script.last_frame) == (1, 24)
    assert script.node("Out")["file"] == "renders/m.####.png"


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        ({"frames": (5, 5)}, ValueError, "a morph needs two frames or more"),
        ({"suggest": True, "max_pairs": 0}, ValueError,
         "max_pairs must be a whole number from 1 to 2000, not 0"),
        ({"suggest": True, "max_pairs": 2001}, ValueError, "from 1 to 2000, not 2001"),
        ({"output": "out.png"}, ValueError, "the file name needs a frame number"),
        ({"source": "missing.png"}, ValueError, "missing.png"),
        ({"script": "plate/m.zy"}, OSError, "plate/m.zy"),
    ],
)
def test_new_refuses_what_it_cannot_take_and_writes_nothing(photos, tmp_path, arguments, error,
                                                             message):
    (tmp_path / "plate").write_text("a file, not a folder\n")
    call = {"source": photos / "astronaut.png", "destination": photos / "chelsea.png",
            "script": tmp_path / "m.zy", **arguments}
    call["source"], call["script"] = tmp_path / call["source"], tmp_path / call["script"]
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(error, match=message):
        morvane.new(call.pop("source"), call.pop("destination"), call.pop("script"), **call)
    assert sorted(os.listdir(tmp_path)) == before


def test_new_overwrites_a_script_only_when_forced(photos, tmp_path):
    (tmp_path / "m.zy").write_text("kept\n")
    with pytest.raises(ValueError, match="exists already"):
        morvane.new(photos / "astronaut.png", photos / "chelsea.png", tmp_path / "m.zy")
    assert (tmp_path / "m.zy").read_text() == "kept\n"
    morvane.new(photos / "astronaut.png", photos / "chelsea.png", tmp_path / "m.zy", force=True)
    assert (tmp_path / "m.zy").read_text().startswith("Root {")


def test_new_warns_of_images_that_differ_and_of_nothing_suggested(photos, tmp_path):
    write_coded_image(tmp_path / "flat.exr", 64, 48)
    with pytest.warns(morvane.NodeWarning) as caught:
        morvane.new(photos / "astronaut.png", tmp_path / "flat.exr", tmp_path / "m.zy",
                    suggest=True)
    messages = [str(w.message) for w in caught]
    assert any("is 64 x 48" in m and "the border is pinned" in m for m in messages)
    assert len(messages) == 2  # and nothing the two share could be suggested
    with pytest.warns(morvane.NodeWarning, match="No curves suggested from features"):
        morvane.new(photos / "astronaut.png", photos / "chelsea.png", tmp_path / "n.zy",
                    suggest=True)


def test_new_says_nothing_when_pairs_were_suggested(pair, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        morvane.new(*pair, tmp_path / "m.zy", suggest=True)


def test_suggest_adds_what_morvane_suggest_adds(pair, tmp_path):
    morvane.new(*pair, tmp_path / "m.zy")
    run_morvane(["suggest", str(tmp_path / "m.zy"), "--node", "Morph", "--frame", "3",
                 "--save", str(tmp_path / "cli.zy")], tmp_path)
    script = morvane.Script.load(tmp_path / "m.zy")
    added = morvane.suggest(script.node("Morph"), 3)
    assert added.pairs > 10 and added.first == 1  # after the border curve
    assert added.feature_matches >= added.pairs
    assert "Saved" not in added.message and added.message
    assert script.text() == (tmp_path / "cli.zy").read_text()
    assert len(script.node("Morph").curves("dstgrid")) == 1 + added.pairs


def test_suggest_refuses_what_it_cannot_do(photos, tmp_path, monkeypatch):
    script = morvane.new(photos / "astronaut.png", photos / "chelsea.png", tmp_path / "m.zy")
    before = script.text()
    with pytest.raises(morvane.RenderError, match="is a Read node, not a Morvane node"):
        morvane.suggest(script.node("astronaut"))
    with pytest.raises(ValueError, match="The frame must be a finite number"):
        morvane.suggest(script.node("Morph"), float("nan"))
    for most in (0, -3, 2001):
        with pytest.raises(ValueError, match=f"max_pairs must be a whole number from 1 to 2000, not {most}"):
            morvane.suggest(script.node("Morph"), max_pairs=most)
    monkeypatch.setenv("MORVANE_FACE_MODEL", str(tmp_path / "no-model.dat"))
    with pytest.raises(morvane.Error, match="no-model.dat"):
        morvane.suggest(script.node("Morph"), faces=True)
    assert script.text() == before
    lonely = morvane.Script.parse("Morvane { name M }\n")
    with pytest.raises(morvane.RenderError, match="has nothing on its src input"):
        morvane.suggest(lonely.node("M"))
