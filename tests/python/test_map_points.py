# SPDX-License-Identifier: Apache-2.0
# Points through a node against the node's own pixels: its inputs are
# position-coded (red and green are the pixel's position), so each rendered
# pixel says where the render sampled, and map_points must say the same, in
# every output mode and at the amounts of the blend.
import numpy as np
import pytest

import morvane
from conftest import MOVE, QUAD, curve_text, write_coded_image

# A warp that is no translation: the quadrilateral moves by (5, -3), an open
# curve across it by (2, 1).
LINE = np.array([[14, 24], [30, 30], [46, 22]], dtype=float)
SOURCE = [(True, QUAD), (False, LINE)]
DESTINATION = [(True, QUAD + MOVE), (False, LINE + [2, 1])]


@pytest.fixture
def warp(tmp_path):
    write_coded_image(tmp_path / "a.exr", 64, 48)
    write_coded_image(tmp_path / "b.exr", 64, 48, 0.5)
    return morvane.Script.parse(
        "Read { name A file a.exr }\nRead { name B file b.exr }\n"
        "Morvane { name M inputs {A B}\n"
        f" srcgrid {{{curve_text(SOURCE)}}}\n dstgrid {{{curve_text(DESTINATION)}}}\n"
        " distortion {{keys 1 0 11 1} {keys 1 0 11 1}}\n blend {keys 1 0 11 1}\n}\n",
        folder=tmp_path,
    ).node("M")


def pixel_centres(width=64, height=48):
    """Every pixel centre, in the array's order (top row first), from the bottom-left."""
    y, x = np.mgrid[height - 1 : -1 : -1, 0:width]
    return np.stack([x.ravel() + 0.5, y.ravel() + 0.5], axis=1)


def sampled_positions(image):
    """Where each pixel of a render of the coded images was sampled."""
    return image[..., :2].reshape(-1, 2).astype(np.float64) * 1000


def box_average(lo, hi):
    """The mean over [lo, hi] of an image whose pixel i holds i + 0.5: each
    pixel constant over its square, weighted by the area it shares."""

    def integral(x):  # of floor(t) + 0.5 from 0 to x
        n = np.floor(x)
        return n * n / 2 + (x - n) * (n + 0.5)

    return (integral(hi) - integral(lo)) / (hi - lo)


@pytest.mark.parametrize("mode, warp_name", [("srcwarp", "src"), ("dstwarp", "dst")])
def test_points_map_where_the_render_samples(warp, mode, warp_name):
    warp["showwhat"] = mode
    centres = pixel_centres()
    mapped = warp.map_points(centres, 5, warp=warp_name)
    sampled = sampled_positions(warp.render(5))
    # A sample averages the coded image over the bounding box of its
    # footprint, which spans the mapped neighbours as the render takes
    # them; that average of the linear code is worked out here, so every
    # pixel whose box lies inside the image says where the point mapped.
    du = warp.map_points(centres + [1, 0], 5, warp=warp_name) - mapped
    dv = warp.map_points(centres + [0, 1], 5, warp=warp_name) - mapped
    width = np.clip(np.abs(du) + np.abs(dv), 1, 32)
    lo, hi = mapped - width / 2, mapped + width / 2
    inside = np.all((lo > 0) & (hi < [64, 48]), axis=1)
    assert inside.sum() > 0.6 * len(centres)
    assert np.abs(box_average(lo, hi)[inside] - sampled[inside]).max() < 1e-3
    # And the warp moves them: this is no identity.
    assert np.abs(mapped - centres).max() > 2


def test_the_curves_map_onto_each_other(warp):
    warp["showwhat"] = "srcwarp"
    # The output shows the destination shape; its points come from the source's.
    assert np.allclose(warp.map_points(QUAD + MOVE, 1), QUAD, atol=1e-3)
    assert np.allclose(warp.map_points(LINE + [2, 1], 1), LINE, atol=1e-3)
    warp["showwhat"] = "dstwarp"
    assert np.allclose(warp.map_points(QUAD, 1, warp="dst"), QUAD + MOVE, atol=1e-3)


def test_the_blend_maps_at_its_amounts(warp):
    centres = pixel_centres()
    warp["showwhat"] = "srcwarp"
    full_src = warp.map_points(centres, 4)
    warp["showwhat"] = "dstwarp"
    full_dst = warp.map_points(centres, 4, warp="dst")
    warp["showwhat"] = "blend"
    # At frame 4 the distortions are 0.3: the source moves 0.3 of its way,
    # the destination starts 0.7 of its way back.
    src = warp.map_points(centres, 4, warp="src")
    dst = warp.map_points(centres, 4, warp="dst")
    assert np.allclose(src, centres + 0.3 * (full_src - centres), atol=1e-9)
    assert np.allclose(dst, centres + 0.7 * (full_dst - centres), atol=1e-9)
    # The first frame shows the source alone, the last the destination alone.
    assert np.array_equal(warp.map_points(centres, 1), centres)
    with pytest.raises(ValueError, match="shows nothing of its input dst in its output mode"):
        warp.map_points(centres, 1, warp="dst")
    with pytest.raises(ValueError, match="shows nothing of its input src"):
        warp.map_points(centres, 11, warp="src")


def test_unwarped_modes_map_their_input_unmoved(warp):
    points = pixel_centres()[::7]
    warp["showwhat"] = "src"
    assert np.array_equal(warp.map_points(points, 3), points)
    warp["showwhat"] = "dst"
    assert np.array_equal(warp.map_points(points, 3, warp="dst"), points)
    with pytest.raises(ValueError, match="shows nothing of its input src"):
        warp.map_points(points, 3)


def test_many_points_map_alike_on_one_thread_and_on_all(warp):
    warp["showwhat"] = "srcwarp"
    points = np.random.default_rng(7).uniform(-20, 80, size=(100_001, 2))
    everywhere = warp.map_points(points, 2)
    assert everywhere.shape == points.shape and everywhere.dtype == np.float64
    assert np.array_equal(everywhere, warp.map_points(points, 2, threads=1))
    assert np.array_equal(everywhere[5:9], warp.map_points(points[5:9], 2))
    # Lists and other real dtypes are taken too.
    assert np.array_equal(warp.map_points(points[:3].tolist(), 2), everywhere[:3])
    assert np.array_equal(
        warp.map_points(np.array([[10, 20]], dtype=np.int16), 2),
        warp.map_points([[10.0, 20.0]], 2),
    )
    assert warp.map_points(np.zeros((0, 2)), 2).shape == (0, 2)


@pytest.mark.parametrize(
    "points, frame, options, message",
    [
        (np.zeros((3, 3)), 1, {}, r"must be an array of shape \(n, 2\), not \(3, 3\)"),
        (np.zeros(2), 1, {}, r"not \(2,\)"),
        (np.zeros((2, 2, 2)), 1, {}, r"not \(2, 2, 2\)"),
        (np.array([["a", "b"]]), 1, {}, "must hold real numbers, not an array of dtype <U1"),
        (np.ones((1, 2), dtype=bool), 1, {}, "dtype bool"),
        (np.ones((1, 2), dtype=complex), 1, {}, "dtype complex128"),
        ([[1.0, np.nan]], 1, {}, "must be finite; row 0, column 1 is nan"),
        ([[0, 0], [-np.inf, 1.0]], 1, {}, "row 1, column 0 is -inf"),
        ([[1.0, 2.0]], float("nan"), {}, "The frame must be a finite number, not nan"),
        ([[1.0, 2.0]], 1, {"warp": "dest"}, "has no input labelled 'dest'; its inputs are src, dst"),
        ([[1.0, 2.0]], 1, {"threads": -2}, "threads must be from 0"),
    ],
)
def test_bad_points_are_value_errors(warp, points, frame, options, message):
    warp["showwhat"] = "srcwarp"
    with pytest.raises(ValueError, match=message):
        warp.map_points(points, frame, **options)


def test_a_node_that_moves_no_pixels_maps_no_points(tmp_path):
    write_coded_image(tmp_path / "a.exr", 8, 8)
    read = morvane.Script.parse("Read { name A file a.exr }\n", folder=tmp_path).node("A")
    with pytest.raises(ValueError, match=r"The node A \(class Read\) moves no pixels"):
        read.map_points([[1.0, 1.0]], 1)


def test_a_warp_beyond_the_fits_limit_is_a_render_error(warp):
    warp["showwhat"] = "srcwarp"
    warp["curveres"] = 10000
    with pytest.raises(morvane.RenderError, match="above the fit's limit of 20000; lower curveres"):
        warp.map_points([[1.0, 1.0]], 1)
