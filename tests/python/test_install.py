# SPDX-License-Identifier: Apache-2.0
# `cmake --install` puts the module where /usr/bin/python3 looks under the
# prefix, with its stub file, and the installed module renders with the
# installed library and plug-in alone, without the build tree or
# ZY_PLUGIN_PATH.
import os
import sysconfig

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
