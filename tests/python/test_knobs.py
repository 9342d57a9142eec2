# SPDX-License-Identifier: Apache-2.0
# Knobs by name: typed values as the node stores them, values set as a
# script's text sets them (and saved so), keys of animated numbers, and the
# ValueError of each argument a knob cannot take.
import math

import pytest

import morvane
from conftest import EXAMPLES


@pytest.fixture
def morph():
    return morvane.Script.load(EXAMPLES / "morph.zy").node("Morph")


@pytest.fixture
def script():
    return morvane.Script.parse(
        "Constant { name C }\nMorvane { name M inputs {C C} }\n"
        "Write { name W inputs {M} file out.exr }\n"
    )


@pytest.fixture
def fresh(script):
    return script.node("M")


def saved_knob(script, knob):
    """Knob `knob` of node M as the saved script holds it, or None."""
    text = script.text()
    start = text.index(" name M\n")
    for line in text[start : text.index("\n}\n", start)].splitlines():
        if line.startswith(f" {knob} "):
            return line[len(knob) + 2 :]
    return None


def test_the_knobs_are_the_panels_values_in_order(morph):
    assert morph.knobs == [
        "srcgrid",
        "dstgrid",
        "showwhat",
        "showboth",
        "autokey",
        "first_is_mask",
        "curveres",
        "renderres",
        "distortion",
        "blend",
    ]


def test_values_have_their_knobs_types(morph):
    assert morph["showwhat"] == "blend"
    assert morph["showboth"] is False
    assert morph["autokey"] is True
    assert morph["curveres"] == 9 and isinstance(morph["curveres"], int)
    assert morph["renderres"] == 30
    assert isinstance(morph["srcgrid"], list) and len(morph["srcgrid"]) == 6
    # Animated values are read at a frame: linear between the keys.
    assert morph.value("blend", 1) == 0.0
    assert morph.value("blend", 24) == 1.0
    assert morph.value("blend", 12.5) == pytest.approx(11.5 / 23, abs=1e-7)
    assert morph.value("distortion", 24) == (1.0, 1.0)
    assert morph.value("curveres", 5) == 9
    with pytest.raises(ValueError, match=r"blend .* is animated \(keys at frames 1, 24\)"):
        morph["blend"]


@pytest.mark.parametrize(
    "knob, value, read, saved",
    [
        ("blend", 0.25, 0.25, "0.25"),
        ("blend", 1, 1.0, "1"),
        ("blend", 0.1, 0.10000000149011612, "0.1"),  # the knob holds a float
        ("curveres", 3, 3, "3"),
        ("curveres", 4.0, 4, "4"),
        ("showwhat", "dstwarp", "dstwarp", "dstwarp"),
        ("showwhat", 1, "srcwarp", "srcwarp"),
        ("showboth", True, True, "true"),
        ("first_is_mask", 1, True, "true"),
        ("distortion", (0.5, 0.75), (0.5, 0.75), "{0.5 0.75}"),
        ("distortion", 0.5, (0.5, 0.5), "{0.5 0.5}"),
    ],
)
def test_a_value_set_is_stored_and_saved_as_typed_in_a_script(
    script, fresh, knob, value, read, saved
):
    fresh[knob] = value
    assert fresh[knob] == read
    assert saved_knob(script, knob) == saved
    assert fresh.knob_text(knob) == saved.strip("{}")


@pytest.mark.parametrize(
    "knob, value, message",
    [
        ("blend", "0.5", "takes a number, not '0.5'"),
        ("blend", True, "takes a number, not True"),
        ("blend", math.nan, "cannot take the value 'nan' for knob blend"),
        ("blend", 1e39, "beyond the range of a float"),
        ("curveres", 2.5, "takes a whole number, not 2.5"),
        ("curveres", "7", "takes a whole number"),
        ("showwhat", "blnd", "is neither one of the items src, srcwarp, dst, dstwarp, blend"),
        ("showwhat", 9, "nor an index from 0 to 4"),
        ("showwhat", 1.0, "takes one of src, srcwarp, dst, dstwarp, blend"),
        ("showboth", 2, "takes True or False, not 2"),
        ("distortion", (1, 2, 3), "takes a number or a pair of numbers"),
        ("distortion", ("a", 1), "takes a number or a pair of numbers"),
        ("srcgrid", 3, "must be a list of \\(closed, points\\) pairs"),
        ("blnd", 1, "has no knob named 'blnd'; its knobs are srcgrid"),
    ],
)
def test_a_value_a_knob_cannot_take_is_a_value_error_and_changes_nothing(
    script, fresh, knob, value, message
):
    before = script.text()
    with pytest.raises(ValueError, match=message):
        fresh[knob] = value
    assert script.text() == before


def test_a_text_knob_takes_any_text_a_script_can_save(tmp_path):
    script = morvane.Script.parse("Constant { name C }\nWrite { name W inputs {C} }\n")
    write = script.node("W")
    write["file"] = "my shot/frame.####.exr"
    assert write["file"] == "my shot/frame.####.exr"
    assert " file {my shot/frame.####.exr}\n" in script.text()
    with pytest.raises(ValueError, match="unbalanced braces"):
        write["file"] = "a{b.exr"
    with pytest.raises(ValueError, match="takes a str"):
        write["file"] = 3
    assert write["file"] == "my shot/frame.####.exr"


def test_set_text_reads_script_text_as_the_command_lines_set(fresh):
    fresh.set_text("distortion", "{keys 1 0 10 1} {keys 1 1 10 0}")
    assert fresh.value("distortion", 1) == (0.0, 1.0)
    assert fresh.value("distortion", 10) == (1.0, 0.0)
    fresh.set_text("showwhat", "{srcwarp}")
    assert fresh["showwhat"] == "srcwarp"
    with pytest.raises(ValueError, match="^M.curveres: node M .* cannot take the value 'seven'"):
        fresh.set_text("curveres", "seven")
    with pytest.raises(ValueError, match="has no knob named 'curvres'"):
        fresh.set_text("curvres", "7")


def test_keys_are_set_one_frame_at_a_time(script, fresh):
    assert fresh.keys("blend") == []
    fresh["blend"] = 0.5
    fresh.set_key("blend", 10, 1.0)
    # A constant becomes animated by its first key.
    assert fresh.keys("blend") == [(10.0, 1.0)]
    fresh.set_key("blend", 1, 0)
    fresh.set_key("blend", 5.5, 0.25)
    fresh.set_key("blend", 10, 0.75)  # replaces the key at 10
    assert fresh.keys("blend") == [(1.0, 0.0), (5.5, 0.25), (10.0, 0.75)]
    assert fresh.value("blend", 3.25) == pytest.approx(0.125)
    assert saved_knob(script, "blend") == "{keys 1 0 5.5 0.25 10 0.75}"

    fresh.set_key("distortion", 1, (0.0, 1.0))
    fresh.set_key("distortion", 9, 0.5)
    assert fresh.keys("distortion") == ([(1.0, 0.0), (9.0, 0.5)], [(1.0, 1.0), (9.0, 0.5)])
    fresh.set_key("showwhat", 4, "dst")
    fresh.set_key("showboth", 4, True)
    assert fresh.keys("showwhat") == [(4.0, "dst")]
    assert fresh.keys("showboth") == [(4.0, True)]
    assert fresh.value("showwhat", 100) == "dst"


@pytest.mark.parametrize(
    "knob, frame, value, message",
    [
        ("blend", math.nan, 1.0, "The frame must be a finite number, not nan"),
        ("blend", 1, math.inf, 'cannot take that key for knob blend: "inf" is not a finite number'),
        ("curveres", 1, 2.5, '"2.5" is not a whole number'),
        ("showwhat", 1, "blnd", "takes one of its items or an item's index"),
        ("showwhat", 1, 7, '"7" is neither one of the items'),
        ("showboth", 1, 1, "takes True or False"),
        ("distortion", 1, (1, 2, 3), "takes a number or a pair of numbers"),
        ("srcgrid", 1, 0.5, "holds curves, whose keys are keyshapes"),
        ("nope", 1, 0.5, "has no knob named 'nope'"),
    ],
)
def test_a_key_a_knob_cannot_take_is_a_value_error_and_changes_nothing(
    script, fresh, knob, frame, value, message
):
    before = script.text()
    with pytest.raises(ValueError, match=message):
        fresh.set_key(knob, frame, value)
    assert script.text() == before


def test_knobs_without_numbers_have_no_keys():
    write = morvane.Script.parse("Write { name W file a.exr }\n").node("W")
    with pytest.raises(ValueError, match="knob file holds no numbers, so it has no keys"):
        write.keys("file")
