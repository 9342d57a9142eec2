# SPDX-License-Identifier: Apache-2.0
# Curve knobs from numpy: curves set from arrays render as the same curves
# typed in a script, under the viewer's rules (the curve sets pair curve for
# curve, keyshapes blend point for point), and every malformed array is a
# ValueError that changes nothing.
import numpy as np
import pytest

import morvane
from conftest import EXAMPLES, QUAD, MOVE, curve_text, write_coded_image

# An open curve with tangents and a closed one without, each destination
# curve its source moved; every number has six significant digits or
# fewer, so a script's text holds it exactly.
SOURCE = [
    (False, np.array([[8, 30, 0, 0, 4.5, 1.25], [30, 36, -6, 0, 6, 0], [56, 28, -4.5, 2, 0, 0]])),
    (True, QUAD),
]
DESTINATION = [
    (False, SOURCE[0][1] + [2, -3, 0, 0, 0, 0]),
    (True, QUAD + MOVE),
]


def warp_script(folder, curves_text=""):
    write_coded_image(folder / "a.exr", 64, 48)
    return morvane.Script.parse(
        "Read { name A file a.exr }\n"
        f"Morvane {{ name M inputs {{A A}} showwhat srcwarp\n{curves_text}}}\n",
        folder=folder,
    )


def test_curves_set_from_numpy_render_as_the_same_curves_typed_in_a_script(tmp_path):
    typed = warp_script(
        tmp_path,
        f" srcgrid {{{curve_text(SOURCE)}}}\n dstgrid {{{curve_text(DESTINATION)}}}\n",
    )
    from_numpy = warp_script(tmp_path)
    node = from_numpy.node("M")
    node.set_curves({"srcgrid": SOURCE, "dstgrid": DESTINATION})

    assert node.knob_text("srcgrid") == typed.node("M").knob_text("srcgrid")
    assert node.knob_text("dstgrid") == typed.node("M").knob_text("dstgrid")
    assert from_numpy.text() == typed.text()
    image = node.render(1)
    assert np.array_equal(image, typed.node("M").render(1))
    # The curves did warp: the input is not what is shown.
    assert not np.array_equal(image, from_numpy.node("A").render(1))


def test_curves_read_back_as_set():
    node = morvane.Script.parse("Morvane { name M }\n").node("M")
    node.set_curves({"srcgrid": SOURCE, "dstgrid": DESTINATION})
    curves = node.curves("srcgrid")
    assert [c.closed for c in curves] == [False, True]
    assert all(c.points.dtype == np.float64 for c in curves)
    assert np.array_equal(curves[0].points, SOURCE[0][1])
    # Points without tangents read back with zero tangents.
    assert np.array_equal(curves[1].points, np.hstack([QUAD, np.zeros((4, 4))]))
    assert node["dstgrid"][1].closed is True
    # Positions are 32-bit floats.
    node.set_curves({"srcgrid": [(False, [[0.1, 0.2]])], "dstgrid": [(False, [[0.3, 0.4]])]})
    assert node.curves("srcgrid")[0].points[0, :2].tolist() == [
        float(np.float32(0.1)),
        float(np.float32(0.2)),
    ]


def test_the_examples_curves_round_trip_unchanged():
    script = morvane.Script.load(EXAMPLES / "morph.zy")
    before = script.text()
    morph = script.node("Morph")
    morph.set_curves("srcgrid", morph.curves("srcgrid"))
    morph["srcgrid"] = morph["srcgrid"]
    # The current curves follow the frame set last; the example's are frame 1's.
    for frame in reversed(morph.keyshapes("dstgrid")):
        morph.set_curves("dstgrid", morph.curves("dstgrid", frame), frame)
    assert script.text() == before


def test_point_and_curve_flags_the_curves_carry_stay():
    # Curve 0 carries flag bits 4 and 1 (closed), its second point flags 7.
    text = (
        "2 2 1 0 { 1 1 0 0 { 1 2 5 0\n"
        "10 10 0 0 0 0 0\n20 10 0 0 0 0 7\n} } { 1 0 0 0 0 }"
    )
    script = morvane.Script.parse(f"Morvane {{ name M\n srcgrid {{{text}}}\n dstgrid {{{text}}} }}\n")
    node = script.node("M")
    node.set_curves("srcgrid", [(True, [[11, 10], [21, 10]])])
    saved = node.knob_text("srcgrid")
    assert "1 2 5 0" in saved and "21 10 0 0 0 0 7" in saved and "11 10 0 0 0 0 0" in saved
    node.set_curves("srcgrid", [(False, [[11, 10], [21, 10]])])
    assert "1 2 4 0" in node.knob_text("srcgrid")


def test_curve_sets_pair_curve_for_curve():
    script = morvane.Script.parse("Morvane { name M }\n")
    node = script.node("M")
    with pytest.raises(ValueError, match="would hold 1 curve in srcgrid and 0 curves in dstgrid"):
        node.set_curves("srcgrid", [(True, QUAD)])
    with pytest.raises(ValueError, match="would hold 2 curves in srcgrid and 1 curve in dstgrid"):
        node.set_curves({"srcgrid": SOURCE, "dstgrid": SOURCE[:1]})
    assert node.curves("srcgrid") == [] and node.curves("dstgrid") == []
    node.set_curves({"srcgrid": SOURCE, "dstgrid": DESTINATION})
    node.set_curves("dstgrid", SOURCE)  # as many curves: one set alone is fine
    assert np.array_equal(node.curves("dstgrid")[0].points, SOURCE[0][1])


def test_keyshapes_are_set_blended_and_cleared():
    node = morvane.Script.parse("Morvane { name M }\n").node("M")
    node.set_curves({"srcgrid": SOURCE, "dstgrid": SOURCE}, frame=1)
    node.set_curves("dstgrid", DESTINATION, frame=11)
    assert node.keyshapes("dstgrid") == [1.0, 11.0]
    assert node.keyshapes("srcgrid") == [1.0]
    for i in range(2):
        between = node.curves("dstgrid", 6)[i].points
        mean = (SOURCE[i][1] + np.asarray(DESTINATION[i][1])) / 2
        assert np.allclose(between[:, : mean.shape[1]], mean, atol=1e-5)
    # Held after the last key, and exactly the key at a key.
    assert np.array_equal(node.curves("dstgrid", 30)[1].points[:, :2], QUAD + MOVE)
    # The set button: a key holding the curves blended at that frame.
    node.set_keyshape("dstgrid", 6)
    assert node.keyshapes("dstgrid") == [1.0, 6.0, 11.0]
    node.clear_keyshape("dstgrid", 11)
    assert node.keyshapes("dstgrid") == [1.0, 6.0]
    assert np.allclose(node.curves("dstgrid", 30)[1].points[:, :2], QUAD + MOVE / 2, atol=1e-5)


@pytest.mark.parametrize(
    "call, message",
    [
        (
            lambda n: n.set_curves("dstgrid", SOURCE),
            "has keyshapes at frames 1, 11, so its curves are set at a frame",
        ),
        (
            lambda n: n.set_curves("dstgrid", [SOURCE[0], (True, QUAD[:3])], 5),
            "keyshape at frame 5 whose structure differs from its keyshape at 1: the new curves "
            "have curve 1 has 3 points, not 4",
        ),
        (
            lambda n: n.set_curves("dstgrid", [SOURCE[0], (False, QUAD)], 5),
            "curve 1 is open, not closed",
        ),
        (lambda n: n.clear_keyshape("dstgrid", 5), "no keyshape at frame 5; it has keyshapes at "
         "frames 1, 11"),
        (lambda n: n.clear_keyshape("dstgrid", float("nan")), "no keyshape at frame nan"),
        (lambda n: n.set_keyshape("dstgrid", float("inf")), "The frame must be a finite number"),
        (lambda n: n.set_curves("dstgrid", SOURCE, float("nan")), "frame must be a finite"),
        (lambda n: n.curves("blend"), "has no curve knob named blend; its curve knobs are "
         "srcgrid, dstgrid"),
        (lambda n: n.keyshapes("showwhat"), "has no curve knob named showwhat"),
    ],
)
def test_keyshape_edits_that_break_the_rules_are_refused(call, message):
    script = morvane.Script.parse("Morvane { name M }\n")
    node = script.node("M")
    node.set_curves({"srcgrid": SOURCE, "dstgrid": SOURCE}, frame=1)
    node.set_curves("dstgrid", DESTINATION, frame=11)
    before = script.text()
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(node)
    assert script.text() == before


@pytest.mark.parametrize(
    "curves, message",
    [
        (QUAD, "Curve 0 for srcgrid must say whether it is closed with True or False, not 10.0"),
        ("curves", r"must be a list of \(closed, points\) pairs"),
        ([(True,)], r"Curve 0 for srcgrid must be a \(closed, points\) pair"),
        ([(1, QUAD)], "must say whether it is closed with True or False, not 1"),
        ([(True, QUAD[:, :1])], r"must be an array of shape \(n, 6\), not \(4, 1\)"),
        ([(True, np.zeros((2, 3)))], r"must be an array of shape \(n, 6\), not \(2, 3\)"),
        ([(True, np.zeros(6))], r"not \(6,\)"),
        ([(True, np.zeros((1, 2, 6)))], r"not \(1, 2, 6\)"),
        ([(True, np.array([["1", "2"]]))], "must hold real numbers, not an array of dtype <U1"),
        ([(True, np.ones((2, 2), dtype=complex))], "dtype complex128"),
        ([(True, np.ones((2, 2), dtype=bool))], "dtype bool"),
        ([(True, [[1, None]])], "dtype object"),
        ([(True, [[0, 0], [1, np.nan]])], "must be finite; row 1, column 1 is nan"),
        ([(True, [[0, 0], [np.inf, 1]])], "must be finite; row 1, column 0 is inf"),
        ([(True, [[0, 1e39]])], "1e[+]39 at row 0 is beyond the range of the curves' floats"),
    ],
)
def test_malformed_curves_are_value_errors_that_change_nothing(curves, message):
    script = morvane.Script.parse("Morvane { name M }\n")
    node = script.node("M")
    node.set_curves({"srcgrid": SOURCE[:1], "dstgrid": SOURCE[:1]})
    before = script.text()
    with pytest.raises(ValueError, match=message):
        node.set_curves("srcgrid", curves)
    with pytest.raises(ValueError, match=message):
        node.set_curves({"srcgrid": curves, "dstgrid": SOURCE[:1]})
    assert script.text() == before


def test_integer_and_float32_points_are_taken_and_empty_curves_kept():
    node = morvane.Script.parse("Morvane { name M }\n").node("M")
    node.set_curves(
        {
            "srcgrid": [(True, QUAD.astype(np.int32)), (False, [])],
            "dstgrid": [(True, (QUAD + MOVE).astype(np.float32)), (False, np.zeros((0, 6)))],
        }
    )
    curves = node.curves("dstgrid")
    assert np.array_equal(curves[0].points[:, :2], QUAD + MOVE)
    assert curves[1].points.shape == (0, 6)
