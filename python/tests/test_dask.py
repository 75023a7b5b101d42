"""pxtif.dask: lazy stacks and bags of pages, and conversion on a local cluster of four worker
processes that writes the same bytes as `pxtif convert`, also when a worker process is killed in
the middle of the batch."""

import os
import signal
import subprocess
import sys

import cloudpickle
import numpy as np
import pytest
from PIL import Image

distributed = pytest.importorskip("distributed")
import dask  # noqa: E402

import pxtif  # noqa: E402
import pxtif.dask  # noqa: E402

# The plugin below travels to the workers by value: they cannot import this file.
cloudpickle.register_pickle_by_value(sys.modules[__name__])

FILES = 200


def write_inputs(folder, count):
    """Small pages of every kind convert chooses between: RGB, grey, black and white, two pages."""
    rng = np.random.default_rng(3)
    paths = []
    for i in range(count):
        path = folder / f"in{i:03d}.tif"
        kind = i % 4
        if kind == 0:
            Image.fromarray(rng.integers(0, 256, (24, 32, 3), dtype=np.uint8)).save(path, compression="tiff_lzw")
        elif kind == 1:
            Image.fromarray(rng.integers(0, 256, (20, 28), dtype=np.uint8)).save(path)
        elif kind == 2:
            Image.fromarray(rng.integers(0, 2, (40, 64)).astype(bool)).save(path, compression="group4")
        else:
            pxtif.imwrite(path, rng.integers(0, 9, (16, 16), dtype=np.uint8) * 30)
            pxtif.imwrite(path, rng.integers(0, 2, (16, 24)).astype(bool), compression="g4", append=True)
        paths.append(path)
    return paths


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    return write_inputs(tmp_path_factory.mktemp("inputs"), FILES)


@pytest.fixture(scope="module")
def converted_by_pxtif(inputs, tmp_path_factory, pxtif_program):
    folder = tmp_path_factory.mktemp("by-pxtif")
    subprocess.run([pxtif_program, "convert", *map(str, inputs), "-o", str(folder)], check=True,
                   capture_output=True)
    return folder


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


def assert_same_files(reports, inputs, folder, expected_folder):
    assert [r["error"] for r in reports] == [None] * len(inputs)
    assert [r["input"] for r in reports] == [str(p) for p in inputs]
    assert sorted(os.listdir(folder)) == sorted(os.listdir(expected_folder))
    for path in inputs:
        name = path.stem + ".tif"
        assert (folder / name).read_bytes() == (expected_folder / name).read_bytes(), name
    assert sum(r["pages"] for r in reports) == sum(len(pxtif.TiffFile(p)) for p in inputs)


def test_conversion_writes_what_pxtif_convert_writes(client, inputs, converted_by_pxtif, tmp_path):
    reports = pxtif.dask.convert(inputs, tmp_path / "out", client=client)
    assert_same_files(reports, inputs, tmp_path / "out", converted_by_pxtif)


class KillOnce(distributed.WorkerPlugin):
    """Kills the worker process that starts the task of one file, the first time it starts."""

    def __init__(self, index, marker):
        self.prefix = f"pxtif-convert-{index}-"
        self.marker = marker

    def setup(self, worker):
        self.worker = worker

    def transition(self, key, start, finish, **kwargs):
        if finish == "executing" and str(key).startswith(self.prefix) and not os.path.exists(self.marker):
            open(self.marker, "w").close()
            os.kill(os.getpid(), signal.SIGKILL)


def test_a_killed_worker_loses_no_file(client, inputs, converted_by_pxtif, tmp_path):
    marker = tmp_path / "killed"
    client.register_worker_plugin(KillOnce(FILES // 2, str(marker)), name="kill-once")
    try:
        reports = pxtif.dask.convert(inputs, tmp_path / "out", client=client)
    finally:
        client.unregister_worker_plugin("kill-once")
    assert marker.exists(), "no worker was killed"
    assert_same_files(reports, inputs, tmp_path / "out", converted_by_pxtif)


def test_failed_files_are_reported_and_the_others_written(client, inputs, tmp_path):
    broken = tmp_path / "broken.tif"
    broken.write_bytes(b"II*\0" + b"\xff" * 12)
    text = tmp_path / "notes.tif"
    text.write_text("not an image")
    paths = [inputs[0], broken, text, tmp_path / "absent.tif", inputs[1]]
    reports = pxtif.dask.convert(paths, tmp_path / "out", client=client, compression="lzw")
    assert [r["error"] is None for r in reports] == [True, False, False, False, True]
    assert "not a TIFF, PNG, PNM or BMP file" in reports[2]["error"]
    assert "No such file or directory" in reports[3]["error"]
    assert sorted(os.listdir(tmp_path / "out")) == ["in000.tif", "in001.tif"]


@pytest.mark.filterwarnings("ignore:Running on a single-machine scheduler")
def test_lazy_stack_and_bag(inputs):
    rgb = inputs[0:40:4]
    stack = pxtif.dask.imread(rgb)
    assert stack.shape == (len(rgb), 24, 32, 3)
    with dask.config.set(scheduler="threads"):
        assert np.array_equal(stack[3:5].compute(), np.stack([pxtif.imread(p) for p in rgb[3:5]]))
        pages = pxtif.dask.imread(inputs[:8], page=1, bag=True).compute()
        assert [a.shape for a in pages] == [pxtif.imread(p).shape for p in inputs[:8]]
        with pytest.raises(ValueError, match="one shape"):
            pxtif.dask.imread(inputs[:2]).compute()
    pattern = pxtif.dask.imread(str(inputs[0].parent / "in00[0-3].tif"), bag=True)
    assert pattern.count().compute(scheduler="sync") == 4
