# SPDX-License-Identifier: Apache-2.0
# `cmake --install` puts the module where /usr/bin/python3 looks under the
# prefix, with its stub file, and the installed module renders with the
# installed library and plug-in alone, without the build tree or
# ZY_PLUGIN_PATH; installed to the default prefix, /usr/local, it is found
# with no PYTHONPATH at all.
import os
import shlex
import sysconfig

import pytest

from conftest import BUILD_DIR, EXAMPLES, run

CMAKE = os.environ["CMAKE_COMMAND"]
# Where the interpreter's own scheme keeps modules, relative to its prefix.
SITE = os.path.relpath(sysconfig.get_path("platlib"), sysconfig.get_path("data"))


def test_the_installed_module_renders_from_the_prefix_alone(tmp_path):
    prefix = tmp_path / "prefix"
    installed = run([CMAKE, "--install", str(BUILD_DIR), "--prefix", str(prefix)], tmp_path)
    assert installed.returncode == 0, installed.stderr
    site = prefix / SITE
    assert any(name.startswith("morvane.") and name.endswith(".so") for name in os.listdir(site))
    assert (site / "morvane.pyi").is_file()

    environment = {k: v for k, v in os.environ.items() if k not in ("ZY_PLUGIN_PATH", "PYTHONPATH")}
    code = (
        "import morvane\n"
        "print(morvane.__file__)\n"
        "print(morvane.plugin_folders())\n"
        f"s = morvane.Script.load({str(EXAMPLES / 'morph.zy')!r})\n"
        "print(s.node('Morph').render(12).shape)\n"
    )
    result = run(["/usr/bin/python3", "-c", code], tmp_path, env={**environment, "PYTHONPATH": str(site)})
    assert result.returncode == 0, result.stderr
    module, folders, shape = result.stdout.splitlines()
    assert module.startswith(str(site))
    assert folders == str([str(prefix / "lib" / "morvane" / "plugins")])
    assert shape == "(200, 300, 4)"

    # Under the default prefix, /usr/local, that folder is on the
    # interpreter's own path: no PYTHONPATH is needed there.
    path = run(["/usr/bin/python3", "-c", "import sys; print(sys.path)"], tmp_path, env=environment)
    assert os.path.join("/usr/local", SITE) in path.stdout


def test_installed_to_the_default_prefix_it_is_imported_unaided(tmp_path):
    # /usr/local is replaced by an empty folder in a mount namespace of the
    # test's own, which goes with the process: the machine's stays untouched.
    if run(["unshare", "--mount", "true"], tmp_path).returncode != 0:
        pytest.skip("no mount namespace of its own here (it takes root)")
    usr_local = tmp_path / "usr-local"
    usr_local.mkdir()
    code = (
        "import morvane; "
        f"s = morvane.Script.load({str(EXAMPLES / 'morph.zy')!r}); "
        "print(morvane.__file__); print(s.node('Morph').render(12).shape)"
    )
    steps = " && ".join(
        [
            f"mount --bind {shlex.quote(str(usr_local))} /usr/local",
            f"{shlex.quote(CMAKE)} --install {shlex.quote(str(BUILD_DIR))} > /dev/null",
            f"env -u PYTHONPATH -u ZY_PLUGIN_PATH /usr/bin/python3 -c {shlex.quote(code)}",
        ]
    )
    result = run(["unshare", "--mount", "sh", "-c", steps], tmp_path)
    assert result.returncode == 0, result.stderr
    module, shape = result.stdout.splitlines()
    assert module.startswith(os.path.join("/usr/local", SITE))
    assert shape == "(200, 300, 4)"
    # What was installed there is in the test's folder, seen as /usr/local.
    assert os.path.basename(module) in os.listdir(usr_local / SITE)
