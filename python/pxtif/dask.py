"""pxtif on a Dask cluster: lazy stacks of pages, and batch conversion as ``pxtif convert`` does it.

    >>> from distributed import Client
    >>> import pxtif.dask
    >>> client = Client("tcp://scheduler:8786")
    >>> report = pxtif.dask.convert("scans/*.tif", "converted/", client=client)

Every worker must be able to import pxtif and reach the paths by the same names (a shared file
system). Without a client, ``convert`` starts a cluster of worker processes on this machine.
"""

from __future__ import annotations

import glob
import os
import uuid
from typing import Iterable, List, Sequence, Union

import numpy as np

import pxtif
from . import _core
from ._errors import TiffValueError

__all__ = ["convert", "imread"]

Paths = Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]]


def _paths(paths_or_pattern: Paths) -> List[str]:
    if isinstance(paths_or_pattern, (str, os.PathLike)):
        pattern = os.fspath(paths_or_pattern)
        found = sorted(glob.glob(pattern))
        if not found and glob.escape(pattern) == pattern:
            found = [pattern]  # a single file's name; reading it reports what is wrong with it
        return found
    return [os.fspath(p) for p in paths_or_pattern]


def _read_shaped(path: str, page: int, shape: tuple, options: dict) -> np.ndarray:
    array = pxtif.imread(path, page, **options)
    if array.shape != shape:
        raise TiffValueError(f"{path}: page {page} is {array.shape}, not {shape} as the first file's: "
                             "a stack needs pages of one shape (use bag=True)", path=path)
    return array


def imread(paths_or_pattern: Paths, page: int = 1, *, bag: bool = False, **options):
    """Page ``page`` of each file, lazily.

    paths_or_pattern  a glob pattern ("scans/*.tif", sorted) or a sequence of paths.
    bag               False: a dask.array of shape (files, h, w[, channels]), which needs pages of
                      equal shape (the first file is read now to learn it; a page of another shape
                      raises TiffValueError when computed). True: a dask.bag of arrays, any shapes.
    options           palette= and oriented= as pxtif.imread takes them (palette=True only with bag).
    """
    import dask
    import dask.array as da
    import dask.bag as db

    paths = _paths(paths_or_pattern)
    if not paths:
        raise TiffValueError(f"no files match {paths_or_pattern!r}")
    if bag:
        return db.from_sequence(paths, npartitions=len(paths)).map(pxtif.imread, page, **options)
    if options.get("palette"):
        raise TiffValueError("palette=True gives pairs of arrays: use bag=True")
    first = pxtif.imread(paths[0], page, **options)
    read = dask.delayed(_read_shaped, pure=True)
    arrays = [da.from_array(first, chunks=first.shape)]
    arrays += [da.from_delayed(read(p, page, first.shape, options), shape=first.shape, dtype=first.dtype)
               for p in paths[1:]]
    return da.stack(arrays)


def output_of(folder: str, path: str) -> str:
    """Where ``pxtif convert`` writes an input in folder mode: FOLDER/NAME.tif."""
    return folder + ("" if folder.endswith("/") else "/") + _core.base_name(path) + ".tif"


def _convert_one(path: str, output: str, compression: Union[str, None], bits: int, first: int, last: int) -> dict:
    pages, problem = _core.convert_file(path, output, compression, bits, first, last)
    if problem:
        return {"input": path, "output": None, "pages": 0, "error": problem}
    return {"input": path, "output": output, "pages": pages, "error": None}


def _page_range(pages) -> tuple:
    if pages is None or pages == "all":
        return 1, 0
    if isinstance(pages, int) and not isinstance(pages, bool) and pages >= 1:
        return pages, pages
    if isinstance(pages, tuple) and len(pages) == 2 and all(isinstance(p, int) for p in pages) \
            and 1 <= pages[0] <= pages[1]:
        return pages
    raise TiffValueError(f"pages is None (all), N or (N, M) with 1 <= N <= M, not {pages!r}")


def convert(paths_or_pattern: Paths, outdir: Union[str, "os.PathLike[str]"], *, compression: Union[str, None] = None,
            bits: Union[int, None] = None, pages=None, client=None, n_workers: Union[int, None] = None,
            retries: int = 1) -> List[dict]:
    """Converts each input (TIFF, PNG or PNM) into OUTDIR/NAME.tif, as ``pxtif convert IN... -o OUTDIR``
    does, one task a file on a Dask cluster.

    compression  None: Group 4 for black-and-white pages, LZW for the others; or one of
                 pxtif.COMPRESSIONS for every page.
    bits         1, 4, 8, 16 or 24; None: the smallest depth that holds each page exactly.
    pages        None (all), N, or (N, M).
    client       a distributed.Client (of a scheduler on many machines); None starts a local
                 cluster of n_workers processes (the cores) for this call.
    retries      how often a file whose task failed outside the filter is tried again.

    Returns one dict a file, in input order: input, output (None when it failed), pages written
    and error (None, or the line that names the cause). A file that fails is reported and the
    others go on; each output appears only when complete, and a task lost with a worker is run
    again by Dask, so that every output is written once.
    """
    paths = _paths(paths_or_pattern)
    folder = os.fspath(outdir)
    if compression is not None and compression not in pxtif.COMPRESSIONS:
        raise TiffValueError(f"compression is None or one of {', '.join(pxtif.COMPRESSIONS)}, not {compression!r}")
    if bits is not None and bits not in (1, 4, 8, 16, 24):
        raise TiffValueError(f"bits is None, 1, 4, 8, 16 or 24, not {bits!r}")
    first, last = _page_range(pages)
    os.makedirs(folder, exist_ok=True)

    reports: List[Union[dict, None]] = [None] * len(paths)
    outputs = [output_of(folder, p) for p in paths]
    owner = {}
    work = []
    for i, (path, output) in enumerate(zip(paths, outputs)):
        problem = None
        if output in owner:
            problem = f"{path}: would be written to {output}, as {paths[owner[output]]} is"
        elif os.path.exists(path) and os.path.exists(output) and os.path.samefile(path, output):
            problem = f"{path}: is its own output {output}; convert never writes over its input"
        if problem is not None:
            reports[i] = {"input": path, "output": None, "pages": 0, "error": problem}
            continue
        owner[output] = i
        work.append(i)

    own_cluster = None
    if client is None:
        from distributed import Client, LocalCluster

        own_cluster = LocalCluster(n_workers=n_workers or os.cpu_count() or 1, threads_per_worker=1,
                                   processes=True, dashboard_address=None)
        client = Client(own_cluster)
    try:
        batch = uuid.uuid4().hex
        futures = client.map(_convert_one, [paths[i] for i in work], [outputs[i] for i in work],
                             [compression] * len(work), [bits or 0] * len(work), [first] * len(work),
                             [last] * len(work), key=[f"pxtif-convert-{i}-{batch}" for i in work],
                             retries=retries, pure=False)
        for i, future in zip(work, futures):
            try:
                reports[i] = future.result()
            except Exception as error:  # the task itself failed: a worker lost too often, ...
                reports[i] = {"input": paths[i], "output": None, "pages": 0,
                              "error": f"{paths[i]}: {type(error).__name__}: {error}"}
    finally:
        if own_cluster is not None:
            client.close()
            own_cluster.close()
    return reports  # type: ignore[return-value]
