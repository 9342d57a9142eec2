# SPDX-License-Identifier: Apache-2.0
# Python threads: renders of two scripts run at once and give what they
# give one after the other; two threads on one script take turns; node
# renders and mappings let other Python threads run while they work.
import sys
import threading
import time

import numpy as np
import pytest

import morvane
from conftest import EXAMPLES

TIMEOUT = 120


def in_threads(*work):
    """Runs each callable on a thread of its own; returns their results,
    raising the first exception one raised."""
    results, errors = [None] * len(work), []

    def run(i):
        try:
            results[i] = work[i]()
        except BaseException as e:  # noqa: B902 - handed to the test's thread
            errors.append(e)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(work))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(TIMEOUT)
    assert not any(t.is_alive() for t in threads), "a thread did not finish"
    if errors:
        raise errors[0]
    return results


def example(tmp_path, name):
    script = morvane.Script.load(EXAMPLES / "morph.zy")
    frames = script.node("Frames")
    frames["file"] = str(tmp_path / name / "m.####.exr")
    frames["datatype"] = "float"
    return script


def test_two_scripts_render_at_once_and_alike(tmp_path):
    one, two = example(tmp_path, "one"), example(tmp_path, "two")
    two.node("Morph")["showwhat"] = "srcwarp"
    expected = [s.node("Morph").render(f) for s in (one, two) for f in (3, 4)]

    # Each render's first image waits until the other's first image is
    # written: both can only get there if they run side by side.
    written = [threading.Event(), threading.Event()]

    def render(script, mine, theirs):
        def progress(done, total, image):
            written[mine].set()
            assert written[theirs].wait(TIMEOUT), "the other render did not run meanwhile"

        return script.render(frames=(3, 4), progress=progress)

    first, second = in_threads(lambda: render(one, 0, 1), lambda: render(two, 1, 0))
    assert [i.frame for i in first] == [i.frame for i in second] == [3, 4]
    from conftest import read_image

    got = [read_image(i.path)[..., :3] for i in first + second]
    for image, reference in zip(got, expected):
        assert np.array_equal(image, reference[..., :3])


def test_two_threads_on_one_script_take_turns(tmp_path):
    script = example(tmp_path, "one")
    morph = script.node("Morph")
    expected = {f: morph.render(f) for f in (2, 12, 20)}
    mapped = morph.map_points([[100.0, 100.0]], 12)
    results = in_threads(
        lambda: [morph.render(f) for f in (2, 12, 20)],
        lambda: [script.node("Morph").render(f) for f in (20, 12, 2)],
        lambda: [morph.map_points([[100.0, 100.0]], 12) for _ in range(20)],
        lambda: [script.text() for _ in range(20)],
    )
    assert all(np.array_equal(a, expected[f]) for a, f in zip(results[0], (2, 12, 20)))
    assert all(np.array_equal(a, expected[f]) for a, f in zip(results[1], (20, 12, 2)))
    assert all(np.array_equal(m, mapped) for m in results[2])
    # Each text is whole and holds the same script. (A render leaves the
    # animated curve knobs' current curves at its frame, as a viewer does,
    # so the texts differ there by the order the threads took turns in;
    # read again, the curves are those of the frame shown first.)
    assert len({morvane.Script.parse(t).text() for t in results[3]}) == 1


@pytest.mark.parametrize("call", ["render", "map_points"])
def test_other_threads_run_while_a_node_works(tmp_path, call):
    script = example(tmp_path, "one")
    morph = script.node("Morph")
    morph["curveres"] = 60  # about 1500 correspondences: the work takes a while
    points = np.random.default_rng(3).uniform(0, 300, size=(400_000, 2))
    work = {"render": lambda: morph.render(12), "map_points": lambda: morph.map_points(points, 12)}
    order, started, ran = [], threading.Event(), threading.Event()

    # The worker keeps the GIL while it runs Python, so the other thread can
    # only run inside the work; the work is done again until it has, so that
    # a thread woken late on a loaded machine still gets its turn.
    def worker():
        started.set()
        deadline = time.monotonic() + 20
        while not ran.is_set() and time.monotonic() < deadline:
            work[call]()
        order.append("worked")

    def other():
        started.wait(TIMEOUT)
        order.append("other ran")
        ran.set()

    # A thread that holds the GIL keeps it for this long unless it lets it
    # go: longer than the worker tries.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(60)
    try:
        in_threads(worker, other)
    finally:
        sys.setswitchinterval(interval)
    assert order == ["other ran", "worked"]
