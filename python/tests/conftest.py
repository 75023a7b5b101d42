"""Fixtures of the pxtif package's tests: the corpus of files other software wrote, the pxtif
program to compare conversions with, and small images written by Pillow and tifffile."""

import os
import pathlib
import shutil

import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


def corpus_dir() -> pathlib.Path:
    return pathlib.Path(os.environ.get("PXTIF_CORPUS", REPOSITORY.parent / "shared" / "corpus"))


@pytest.fixture(scope="session")
def corpus() -> pathlib.Path:
    folder = corpus_dir()
    if not (folder / "real").is_dir():
        pytest.skip(f"the corpus is absent at {folder}")
    return folder


@pytest.fixture(scope="session")
def pxtif_program() -> str:
    """The pxtif program of the same build, for comparing with `pxtif convert`."""
    program = os.environ.get("PXTIF_CONVERT") or shutil.which("pxtif")
    if not program or not os.path.exists(program):
        pytest.skip("no pxtif program (set PXTIF_CONVERT)")
    return program
