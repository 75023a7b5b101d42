#!/usr/bin/env python3
"""pxtif's Python package against tifffile and Pillow, in one process, and its Dask conversion on
1, 2, 4 and 8 local worker processes. A benchmark, not a test: run it on a quiet machine.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_compare.py \\
        --compare build/bench/bench/compare --pxtif build/release/bin/pxtif [--quick]

It has bench/compare write its load inputs (photographs in RGB and grey, stored every way; A4 text
and dithered pages in every fax coding and PackBits), checks that the readers that read a file
give the same pixels (Debian's tifffile reads neither LZW nor the fax codings: "-"), then times
pxtif.imread, tifffile.imread and PIL.Image.open(...).load() in turn, rotating their order each
round, and prints the median MB/s of decoded pixels of each and the ratio of pxtif's to the faster
of the others (goal: 1.5 for LZW and the fax codings, 1.0 for the rest). Then it converts the
same batch of files with pxtif.dask.convert on local clusters of 1, 2, 4 and 8 worker processes
(and with `pxtif convert -j N`, when --pxtif is given) and prints pages a second.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np
import tifffile
from PIL import Image

import pxtif
import pxtif.dask

Image.MAX_IMAGE_PIXELS = None


def read_pxtif(path):
    return pxtif.imread(path)


def read_tifffile(path):
    return tifffile.imread(path)


def read_pillow(path):
    with Image.open(path) as image:
        image.load()
        return image


READERS = [("pxtif", read_pxtif), ("tifffile", read_tifffile), ("Pillow", read_pillow)]


def shown(result):
    """A reader's result as pxtif shows a page: uint8, bilevel as 0 and 255."""
    if isinstance(result, Image.Image):
        result = np.asarray(result)
    result = np.asarray(result)
    return result.astype(np.uint8) * 255 if result.dtype == bool else result


def goal_of(case):
    return 1.5 if any(word in case for word in ("lzw", "mh", "g3", "g4")) else 1.0


def time_readers(path, rounds):
    """Median seconds of each reader that reads the file alike; None for one that cannot."""
    reference = shown(read_pxtif(path))
    usable = []
    for name, read in READERS:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                result = shown(read(path))
            # tifffile gives the stored bits of a page whose zero is white.
            same = np.array_equal(result, reference) or (name == "tifffile" and np.array_equal(255 - result, reference))
        except Exception:
            continue
        if not same:
            print(f"  {name} shows {os.path.basename(path)} differently; not timed", file=sys.stderr)
            continue
        usable.append((name, read))
    times = {name: [] for name, _ in usable}
    for r in range(rounds):
        turn = usable[r % len(usable):] + usable[:r % len(usable)]
        for name, read in turn:
            start = time.perf_counter()
            read(path)
            times[name].append(time.perf_counter() - start)
    return {name: statistics.median(t) for name, t in times.items()}, reference.nbytes


def loads(arguments, folder):
    command = [arguments.compare, "--write-inputs", folder, "--only", "load "]
    if arguments.quick:
        command.insert(1, "--quick")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    print(f"{'case':34} {'pxtif':>9} {'tifffile':>9} {'Pillow':>9}   ratio  goal")
    shortfalls = []
    for name in sorted(os.listdir(folder)):
        case = name[len("load-"):-len(".tif")].replace("-", " ", 1)
        medians, size = time_readers(os.path.join(folder, name), arguments.rounds)
        rate = {reader: size / seconds / 1e6 for reader, seconds in medians.items()}
        others = [rate[r] for r in ("tifffile", "Pillow") if r in rate]
        ratio = rate["pxtif"] / max(others) if others else float("nan")
        goal = goal_of(case)
        mark = "" if ratio >= goal else "  <"
        if ratio < goal:
            shortfalls.append(case)
        cells = " ".join(f"{rate[r]:9.1f}" if r in rate else f"{'-':>9}" for r in ("pxtif", "tifffile", "Pillow"))
        print(f"{case:34} {cells}  {ratio:6.2f}  {goal:4.1f}{mark}", flush=True)
    print(f"below the goal: {', '.join(shortfalls) if shortfalls else 'none'}")


def conversions(arguments, folder):
    from distributed import Client, LocalCluster

    rng = np.random.default_rng(1)
    inputs = []
    for i in range(arguments.files):
        path = os.path.join(folder, f"in{i:04d}.tif")
        if i % 2:
            pxtif.imwrite(path, rng.integers(0, 256, (480, 640, 3), dtype=np.uint8) // 32 * 32, compression="lzw")
        else:
            pxtif.imwrite(path, rng.random((1100, 850)) < 0.1, compression="g4")
        inputs.append(path)
    pages = len(inputs)
    print(f"\nconversion of {pages} one-page files (640 x 480 RGB LZW, 850 x 1100 Group 4), pages a second:")
    print(f"{'workers':>8} {'pxtif.dask':>11} {'pxtif convert':>14}")
    for workers in arguments.workers:
        out = os.path.join(folder, f"out-{workers}")
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                          silence_logs=40) as cluster, Client(cluster) as client:
            client.run(lambda: __import__("pxtif"))  # the workers import the package before the clock starts
            start = time.perf_counter()
            reports = pxtif.dask.convert(inputs, out, client=client)
            seconds = time.perf_counter() - start
        assert all(r["error"] is None for r in reports), [r["error"] for r in reports if r["error"]][:3]
        program = "-"
        if arguments.pxtif:
            start = time.perf_counter()
            subprocess.run([arguments.pxtif, "convert", *inputs, "-o", out + "-cli", "-j", str(workers)], check=True,
                           capture_output=True)
            program = f"{pages / (time.perf_counter() - start):14.1f}"
        print(f"{workers:8d} {pages / seconds:11.1f} {program:>14}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--compare", default="build/bench/bench/compare", help="the bench/compare program")
    parser.add_argument("--pxtif", help="the pxtif program, to time `pxtif convert -j N` beside Dask")
    parser.add_argument("--quick", action="store_true", help="bench/compare's small inputs, fewer files")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--files", type=int, default=None, help="files of the conversion (default 800, quick 200)")
    parser.add_argument("--workers", type=lambda t: [int(w) for w in t.split(",")], default=[1, 2, 4, 8])
    parser.add_argument("--no-loads", action="store_true")
    parser.add_argument("--no-dask", action="store_true")
    arguments = parser.parse_args()
    if arguments.files is None:
        arguments.files = 200 if arguments.quick else 800
    print(f"load average at the start: {' '.join(f'{l:.2f}' for l in os.getloadavg())}")
    folder = tempfile.mkdtemp(prefix="pxtif-python-compare-")
    try:
        if not arguments.no_loads:
            loads(arguments, os.path.join(folder, "loads"))
        if not arguments.no_dask:
            conversions(arguments, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"load average at the end: {' '.join(f'{l:.2f}' for l in os.getloadavg())}")


if __name__ == "__main__":
    main()
