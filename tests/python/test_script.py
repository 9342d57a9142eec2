# SPDX-License-Identifier: Apache-2.0
# Scripts through the module as the command line reads and saves them: the
# example's round trip, its nodes and frames, atomic saves and the errors of
# scripts that cannot be read.
import os

import pytest

import morvane
from conftest import EXAMPLES, morvane as run_morvane


def test_the_example_round_trips_as_morvane_script_prints_it(tmp_path):
    script = morvane.Script.load(EXAMPLES / "morph.zy")
    printed = run_morvane(["script", str(EXAMPLES / "morph.zy")], tmp_path).stdout
    assert script.text() == printed

    script.save(tmp_path / "saved.zy")
    assert (tmp_path / "saved.zy").read_text() == printed
    again = morvane.Script.load(tmp_path / "saved.zy")
    assert again.text() == printed
    assert morvane.Script.parse(printed).text() == printed


def test_the_example_has_its_nodes_and_frames():
    script = morvane.Script.load(str(EXAMPLES / "morph.zy"))
    assert [(n.name, n.class_name) for n in script.nodes] == [
        ("Astronaut", "Read"),
        ("Cat", "Read"),
        ("Morph", "Morvane"),
        ("Frames", "Write"),
    ]
    assert (script.first_frame, script.last_frame) == (1, 24)
    assert script.node("Morph") == script.nodes[2]
    assert script.node("Morph") != script.node("Cat")
    assert len({script.node("Morph"), script.nodes[2]}) == 1
    assert script.node("Morph") != "Morph" and script.node("Morph") != 3
    assert script.name == str(EXAMPLES / "morph.zy")
    with pytest.raises(ValueError, match="has no node named 'Morf'; its nodes are Astronaut, Cat"):
        script.node("Morf")


def test_a_script_without_root_renders_frame_one():
    script = morvane.Script.parse("Constant { name C }\n")
    assert (script.first_frame, script.last_frame) == (1, 1)


def test_parsed_text_reads_its_files_from_the_folder_given(tmp_path):
    (tmp_path / "images").mkdir()
    from conftest import write_coded_image

    write_coded_image(tmp_path / "images" / "a.exr", 8, 6)
    text = "Read { name A file images/a.exr }\n"
    image = morvane.Script.parse(text, folder=tmp_path).node("A").render(1)
    assert image.shape == (6, 8, 4)
    with pytest.raises(morvane.RenderError, match="images/a.exr"):
        morvane.Script.parse(text, folder=tmp_path / "elsewhere").node("A").render(1)


@pytest.mark.parametrize(
    "text, line, message",
    [
        ("Root {\n first_frame 1\n last_frame x\n}\n", 3, "last_frame needs a whole frame"),
        ("Morvane {\n name M\n blend {keys 1\n}\n", 5, "expected '}' to close the Morvane node"),
        ("Read { name A }\nMorvan { name M }\n", 2, "the node class 'Morvan' is not known"),
        ("Morvane {\n name M\n blnd 1\n}\n", 3, "has no knob named 'blnd'"),
        ("Constant { name C }\nConstant { name C }\n", 2, "a second node is named C"),
    ],
)
def test_a_faulty_script_raises_script_error_with_its_place(text, line, message):
    with pytest.raises(morvane.ScriptError, match=message) as caught:
        morvane.Script.parse(text, name="shot.zy")
    assert caught.value.file == "shot.zy"
    assert caught.value.line == line
    assert str(caught.value).startswith(f"shot.zy:{line}: ")
    assert isinstance(caught.value, morvane.Error)


def test_an_unknown_class_names_the_plugin_folders_searched():
    with pytest.raises(morvane.ScriptError) as caught:
        morvane.Script.parse("Morvan { name M }\n")
    folders = morvane.plugin_folders()
    assert folders and folders[-1].endswith("plugins")
    assert "Plug-in folders searched: " + ", ".join(folders) in str(caught.value)


def test_a_script_that_cannot_be_read_names_it(tmp_path):
    with pytest.raises(morvane.ScriptError, match="Cannot read the script .*missing.zy") as caught:
        morvane.Script.load(tmp_path / "missing.zy")
    assert (caught.value.file, caught.value.line) == (None, None)
    with pytest.raises(morvane.ScriptError, match="it is a folder"):
        morvane.Script.load(tmp_path)


def test_a_save_that_fails_leaves_nothing_behind(tmp_path):
    script = morvane.Script.load(EXAMPLES / "morph.zy")
    (tmp_path / "plate").write_text("not a folder\n")
    with pytest.raises(OSError, match="Cannot write .*plate/shot.zy"):
        script.save(tmp_path / "plate" / "shot.zy")
    assert os.listdir(tmp_path) == ["plate"]
    assert (tmp_path / "plate").read_text() == "not a folder\n"


def test_a_save_over_a_folder_keeps_the_folder(tmp_path):
    (tmp_path / "shot.zy").mkdir()
    (tmp_path / "shot.zy" / "inside").write_text("kept\n")
    with pytest.raises(OSError, match="shot.zy"):
        morvane.Script.parse("Constant { name C }\n").save(tmp_path / "shot.zy")
    assert sorted(os.listdir(tmp_path)) == ["shot.zy"]
    assert (tmp_path / "shot.zy" / "inside").read_text() == "kept\n"
