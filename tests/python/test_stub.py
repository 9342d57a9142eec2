# SPDX-License-Identifier: Apache-2.0
# The stub file next to the module names what the module has, no more and
# no less: its classes, their methods and properties, the functions, and
# each function's parameters as the module takes them.
import ast
import inspect
import re
from pathlib import Path

import pytest

import morvane

STUB = Path(morvane.__file__).with_name("morvane.pyi")
# Names the stub defines for its own annotations.
ALIASES = {"PathLike", "CurvePoints", "CurveList", "Frames"}


def stub_tree():
    return ast.parse(STUB.read_text())


def public(names):
    return {n for n in names if not n.startswith("_")}


def stub_names(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets)
    return names


def stub_functions(body):
    """Each function of a body with its parameter names, overloads together."""
    functions = {}
    for node in body:
        if isinstance(node, ast.FunctionDef) and not any(
            getattr(d, "id", "") == "property" for d in node.decorator_list
        ):
            arguments = node.args
            names = [a.arg for a in arguments.posonlyargs + arguments.args + arguments.kwonlyargs]
            functions.setdefault(node.name, []).append([n for n in names if n != "self"])
    return functions


def module_signatures(function):
    """The parameter names of each overload, from pybind11's signatures."""
    signatures = re.findall(rf"^(?:\d+\. )?{function.__name__}\((.*)\) ->", function.__doc__, re.M)
    assert signatures, function.__doc__
    return [
        [p.split(":")[0].strip() for p in re.split(r", (?![^\[]*\])", s) if p not in ("*", "")]
        for s in signatures
    ]


def test_the_stub_is_installed_next_to_the_module():
    assert STUB.is_file()


def test_the_stub_names_the_modules_names():
    names = stub_names(stub_tree().body) - ALIASES
    assert names - {"__version__"} == public(dir(morvane))
    assert morvane.__version__ and "__version__" in names


@pytest.mark.parametrize(
    "name", sorted(n.name for n in stub_tree().body if isinstance(n, ast.ClassDef))
)
def test_each_class_has_the_stubs_members(name):
    stub_class = next(n for n in stub_tree().body if isinstance(n, ast.ClassDef) and n.name == name)
    runtime = getattr(morvane, name)
    if issubclass(runtime, BaseException):
        # The exceptions add attributes of their own, set by their constructors.
        assert stub_names(stub_class.body) - {"__init__"} <= public(dir(runtime(""))) | {"file", "line"}
        return
    members = stub_names(stub_class.body)
    if name == "Curve":
        assert members == set(runtime._fields)
        return
    assert public(members) == public(dir(runtime))
    for dunder in members - public(members):
        assert dunder in vars(runtime), f"{name}.{dunder}"
    for function, stub_overloads in stub_functions(stub_class.body).items():
        if function.startswith("__"):
            continue
        runtime_overloads = module_signatures(getattr(runtime, function))
        if not isinstance(inspect.getattr_static(runtime, function), staticmethod):
            runtime_overloads = [o[1:] for o in runtime_overloads]  # self
        assert sorted(stub_overloads) == sorted(runtime_overloads), f"{name}.{function}"


def test_the_functions_take_the_stubs_parameters():
    for function, overloads in stub_functions(stub_tree().body).items():
        assert sorted(overloads) == sorted(module_signatures(getattr(morvane, function)))


def described(value):
    """Whether a docstring says something beyond pybind11's signature lines."""
    lines = [line for line in (value.__doc__ or "").splitlines() if line.strip()]
    return any(not re.match(r"^(\d+\. )?\w*\(.*\) ->|^Overloaded function", line) for line in lines)


def test_every_name_has_a_docstring():
    for name in public(dir(morvane)):
        value = getattr(morvane, name)
        assert described(value), name
        if inspect.isclass(value) and not issubclass(value, BaseException) and name != "Curve":
            for member in public(dir(value)):
                assert described(getattr(value, member)), f"{name}.{member}"
