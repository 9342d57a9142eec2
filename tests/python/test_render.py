# SPDX-License-Identifier: Apache-2.0
# Renders from Python against the files `morvane render` writes: one frame
# into an array that is the render's own memory, and the Write nodes through
# the program's render road with progress; each bad argument a ValueError,
# each failed render a RenderError.
import os

import numpy as np
import pytest

import morvane
from conftest import EXAMPLES, morvane as run_morvane, read_image


def test_a_frame_in_memory_is_what_morvane_render_writes(tmp_path):
    run_morvane(
        [
            "render",
            str(EXAMPLES / "morph.zy"),
            "--frames",
            "12",
            "--quiet",
            f"--set=Frames.file={tmp_path}/m.####.exr",
            "--set=Frames.datatype=float",
            "--set=Frames.channels=rgba",
        ],
        tmp_path,
    )
    written = read_image(tmp_path / "m.0012.exr")
    script = morvane.Script.load(EXAMPLES / "morph.zy")
    image = script.node("Morph").render(12)
    assert image.shape == written.shape == (200, 300, 4)
    assert np.array_equal(image, written)
    # The middle of the morph is neither photograph.
    for photo in ("astronaut.png", "chelsea.png"):
        assert np.abs(image[..., :3] - read_image(EXAMPLES / "images" / photo)).max() > 0.1


def test_the_array_is_the_renders_memory_top_row_first(coded_script):
    node = morvane.Script.load(coded_script).node("A")
    image = node.render(1)
    assert image.dtype == np.float32 and image.shape == (48, 64, 4)
    assert type(image.base).__name__ == "PyCapsule"
    assert not image.flags.owndata
    assert image.flags.writeable
    # Row 0 of the array is the picture's top: green (Y + 0.5) / 1000, Y from the bottom.
    assert image[0, 0, 1] == np.float32(47.5 / 1000)
    assert image[47, 0, 1] == np.float32(0.5 / 1000)
    assert image[0, 63, 0] == np.float32(63.5 / 1000)
    # Each render has memory of its own.
    other = node.render(1)
    assert not np.shares_memory(image, other)
    image[:] = 0
    assert other[0, 0, 1] == np.float32(47.5 / 1000)


def test_a_write_node_renders_its_channels(coded_script):
    script = morvane.Script.load(coded_script)
    assert script.node("W").render(1).shape == (48, 64, 4)
    script.node("W")["channels"] = "rgb"
    rgb = script.node("W").render(1)
    assert rgb.shape == (48, 64, 3)
    assert np.array_equal(rgb, script.node("M").render(1)[..., :3])


def test_proxy_and_threads_render_as_the_command_line_does(coded_script, tmp_path):
    run_morvane(["render", str(coded_script), "--frames", "2", "--proxy", "0.5", "--quiet"], tmp_path)
    node = morvane.Script.load(coded_script).node("W")
    half = node.render(2, proxy=0.5)
    assert half.shape == (24, 32, 4)
    assert np.array_equal(half, read_image(tmp_path / "out.0002.exr"))
    assert np.array_equal(node.render(2, threads=1), node.render(2, threads=3))


def test_the_write_nodes_render_as_morvane_render_writes_them(coded_script, tmp_path):
    script = morvane.Script.load(coded_script)
    script.node("W")["file"] = str(tmp_path / "py" / "out.####.exr")
    progress = []
    written = script.render(progress=lambda done, total, image: progress.append((done, total, image)))
    run_morvane(["render", str(coded_script), "--quiet"], tmp_path)

    assert [(d, t, i.frame) for d, t, i in progress] == [(1, 3, 1), (2, 3, 2), (3, 3, 3)]
    assert [i.path for i in written] == [str(tmp_path / "py" / f"out.000{f}.exr") for f in (1, 2, 3)]
    assert all(i.node == "W" and i.render_seconds >= 0 for i in written)
    for frame in (1, 2, 3):
        mine = read_image(tmp_path / "py" / f"out.000{frame}.exr")
        assert np.array_equal(mine, read_image(tmp_path / f"out.000{frame}.exr"))
        assert np.array_equal(mine, script.node("M").render(frame))


@pytest.mark.parametrize(
    "frames, expected",
    [(None, [1, 2, 3]), (2, [2]), ((2, 3), [2, 3]), ([1, 2], [1, 2]), (range(2, 4), [2, 3]),
     ("3", [3]), ("1-2", [1, 2]), (-1, [-1])],
)
def test_frames_are_given_as_the_command_line_gives_them(coded_script, frames, expected):
    script = morvane.Script.load(coded_script)
    assert [i.frame for i in script.render(frames=frames)] == expected


@pytest.mark.parametrize(
    "arguments, message",
    [
        ({"frames": (3, 1)}, "The first frame 3 comes after the last frame 1"),
        ({"frames": "x"}, "x"),
        ({"frames": 1.5}, "frames takes whole frames"),
        ({"frames": True}, "frames takes whole frames"),
        ({"frames": (1, 2, 3)}, r"frames takes a \(first, last\) pair"),
        ({"frames": range(1, 5, 2)}, "a range of step 1"),
        ({"frames": range(3, 3)}, "a range of step 1 holding a frame"),
        ({"frames": 2**40}, "beyond the frames a script can hold"),
        ({"threads": -1}, "threads must be from 0 .* to 1024, not -1"),
        ({"threads": 1025}, "not 1025"),
        ({"proxy": 0}, "proxy must be above 0 and at most 1, not 0"),
        ({"proxy": 1.5}, "not 1.5"),
        ({"proxy": float("nan")}, "not nan"),
        ({"progress": 3}, "progress must be a callable"),
    ],
)
def test_a_bad_render_argument_is_a_value_error(coded_script, tmp_path, arguments, message):
    script = morvane.Script.load(coded_script)
    with pytest.raises(ValueError, match=message):
        script.render(**arguments)
    node = script.node("M")
    if "threads" in arguments or "proxy" in arguments:
        with pytest.raises(ValueError, match=message):
            node.render(1, **arguments)
    assert not any(name.startswith("out.") for name in os.listdir(tmp_path))


@pytest.mark.parametrize("frame", [float("nan"), float("inf")])
def test_a_frame_that_is_not_finite_is_a_value_error(coded_script, frame):
    with pytest.raises(ValueError, match="The frame must be a finite number"):
        morvane.Script.load(coded_script).node("M").render(frame)


def test_a_progress_callback_that_raises_stops_the_render(coded_script, tmp_path):
    script = morvane.Script.load(coded_script)

    def stop_after_two(done, total, image):
        if done == 2:
            raise KeyError("enough")

    with pytest.raises(KeyError, match="enough"):
        script.render(progress=stop_after_two)
    # The frames written before the exception stay, nothing of the next is left.
    assert sorted(os.listdir(tmp_path)) == sorted(
        ["a.exr", "b.exr", "warp.zy", "out.0001.exr", "out.0002.exr"]
    )


def test_a_progress_callback_cannot_use_its_own_busy_script(coded_script, tmp_path):
    script = morvane.Script.load(coded_script)
    other = morvane.Script.load(coded_script)
    other.node("W")["file"] = str(tmp_path / "other.####.exr")
    seen = []

    def progress(done, total, image):
        seen.append(other.node("M")["showwhat"])  # another script is free to use
        script.node("M")["showwhat"]

    with pytest.raises(RuntimeError, match="is busy with the render or track whose callback"):
        script.render(progress=progress)
    assert seen == ["srcwarp"]
    assert script.node("M")["showwhat"] == "srcwarp"  # usable again once the render returned


@pytest.mark.parametrize(
    "text, node, message",
    [
        ("Morvane { name M }\n", "M", "Node M has no image to render: .* nothing connected to its input src"),
        ("Read { name R file missing.exr }\n", "R", "Node R: Cannot read the image .*/missing.exr: no such file"),
        ("Root { first_frame 1 last_frame 2 }\nMorvane { name M }\n", None,
         "has no Write node"),
        ("Constant { name C }\nWrite { name W inputs {C} file out.exr }\n"
         "Root { first_frame 1 last_frame 2 }\n", None, "frame number"),
    ],
)
def test_a_render_that_fails_is_a_render_error(tmp_path, text, node, message):
    script = morvane.Script.parse(text, folder=tmp_path)
    with pytest.raises(morvane.RenderError, match=message):
        if node:
            script.node(node).render(1)
        else:
            script.render()
    assert os.listdir(tmp_path) == []


def test_a_write_without_an_input_is_a_render_error():
    write = morvane.Script.parse("Write { name W file a.exr }\n").node("W")
    with pytest.raises(morvane.RenderError, match="Node W has no image to render"):
        write.render(1)
