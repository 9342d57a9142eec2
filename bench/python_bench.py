#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The Python module's costs against its targets:
#   - import morvane, in fresh interpreters (at most 0.5 s);
#   - node.render of a 1920 x 1080 frame against the same frame's render
#     time inside `morvane render` (--timing), same script, node and
#     channels (at most 1.05 times), and that the array is the render's own
#     memory (its base is the capsule, no copy after the render);
#   - map_points of 1,000,000 points at 200 correspondences (at most 50 ms).
# Run from a release build, the module on PYTHONPATH:
#   PYTHONPATH=build-release/python /usr/bin/python3 bench/python_bench.py build-release/bin/morvane
# The images and the script are made in a scratch folder that is removed.
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import OpenImageIO as oiio

WIDTH, HEIGHT = 1920, 1080
FRAMES = 12


def median_and_min(values):
    return statistics.median(values), min(values)


def import_seconds(runs=15):
    code = "import time; t = time.perf_counter(); import morvane; print(time.perf_counter() - t)"
    seconds = []
    for _ in range(runs):
        out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
        seconds.append(float(out.stdout))
    return median_and_min(seconds)


def write_image(path, salt):
    y, x = np.mgrid[HEIGHT - 1 : -1 : -1, 0:WIDTH].astype(np.float32)
    pixels = np.empty((HEIGHT, WIDTH, 4), dtype=np.float32)
    pixels[..., 0] = 0.5 + 0.5 * np.sin(x * 0.05 + salt)
    pixels[..., 1] = 0.5 + 0.5 * np.cos(y * 0.07)
    pixels[..., 2] = ((x // 16 + y // 16) % 2).astype(np.float32)
    pixels[..., 3] = 1
    out = oiio.ImageOutput.create(path)
    out.open(path, oiio.ImageSpec(WIDTH, HEIGHT, 4, oiio.FLOAT))
    out.write_image(pixels)
    out.close()


def curves(moved):
    """25 two-point curves over the frame, each destination curve moved by up
    to 20 pixels: 200 correspondences at curveres 7."""
    text = "2 2 25 0 { 1 25 0 0\n"
    for c in range(25):
        x = WIDTH * (0.1 + 0.8 * (c % 5) / 4)
        y = HEIGHT * (0.1 + 0.8 * (c // 5) / 4)
        dx = 20 * np.sin(c * 1.3) if moved else 0
        dy = 15 * np.cos(c * 0.7) if moved else 0
        text += (
            f"{{ 1 2 0 0\n{x + dx:g} {y + dy:g} 0 0 30 10 0\n"
            f"{x + 0.08 * WIDTH + dx:g} {y + 0.05 * HEIGHT + dy:g} -30 0 0 0 0\n}}\n"
        )
    return text + "} { 1 0 0 0 0 }"


def make_script(folder):
    write_image(os.path.join(folder, "a.exr"), 0.0)
    write_image(os.path.join(folder, "b.exr"), 0.5)
    script = os.path.join(folder, "bench.zy")
    with open(script, "w") as f:
        f.write(
            f"Root {{ first_frame 1 last_frame {FRAMES} }}\n"
            "Read { name A file a.exr }\nRead { name B file b.exr }\n"
            "Morvane { name M inputs {A B} showwhat srcwarp curveres 7\n"
            f" srcgrid {{{curves(False)}}}\n dstgrid {{{curves(True)}}}\n}}\n"
            "Write { name W inputs {M} file out/f.####.exr datatype float channels rgba }\n"
        )
    return script


def program_render_seconds(program, script):
    """Each frame's render time as `morvane render --timing` reports it."""
    out = subprocess.run([program, "render", script, "--timing"], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    return [float(s) for s in re.findall(r"rendered in ([0-9.e+-]+) s", out.stderr)]


def module_render_seconds(script):
    import morvane

    node = morvane.Script.load(script).node("W")
    node.render(1)  # the fit, and the files read, as the program's first frame does
    seconds = []
    for frame in range(1, FRAMES + 1):
        start = time.perf_counter()
        image = node.render(frame)
        seconds.append(time.perf_counter() - start)
    assert type(image.base).__name__ == "PyCapsule" and not image.flags.owndata
    assert image.shape == (HEIGHT, WIDTH, 4)
    return seconds


def map_seconds(script, runs=15):
    import morvane

    node = morvane.Script.load(script).node("M")
    points = np.random.default_rng(1).uniform([0, 0], [WIDTH, HEIGHT], size=(1_000_000, 2))
    node.map_points(points, 1)  # the fit
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        node.map_points(points, 1)
        seconds.append(time.perf_counter() - start)
    return median_and_min(seconds)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: python_bench.py PATH/TO/morvane")
    program = sys.argv[1]
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    median, best = import_seconds()
    print(f"import morvane: median {median:.3f} s, best {best:.3f} s (target 0.5 s)")

    folder = tempfile.mkdtemp(prefix="morvane-python-bench-")
    try:
        script = make_script(folder)
        program_times = program_render_seconds(program, script)
        module_times = module_render_seconds(script)
        # The program's first frame fits the warp; so did the module's warm-up.
        program_median = statistics.median(program_times[1:])
        module_median = statistics.median(module_times)
        print(
            f"1920 x 1080 frame, 200 correspondences: morvane render {program_median * 1e3:.1f} ms, "
            f"node.render {module_median * 1e3:.1f} ms, ratio {module_median / program_median:.3f} "
            "(target 1.05); the array's base is the render's capsule"
        )
        median, best = map_seconds(script)
        print(
            f"map_points, 1,000,000 points at 200 correspondences: median {median * 1e3:.1f} ms, "
            f"best {best * 1e3:.1f} ms (target 50 ms)"
        )
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
