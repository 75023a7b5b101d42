"""pxtif.imread against Pillow and tifffile on every page of the corpus that both read."""

import warnings

import numpy as np
import pytest
import tifffile
from PIL import Image

import pxtif
from conftest import corpus_dir
from peer_views import PageFacts, from_pillow, from_tifffile, same_pixels


def corpus_pages():
    folder = corpus_dir() / "real"
    if not folder.is_dir():
        return [pytest.param(None, 1, marks=pytest.mark.skip(reason=f"the corpus is absent at {folder}"))]
    pages = []
    for path in sorted(folder.iterdir()):
        try:
            count = len(pxtif.TiffFile(path))
        except pxtif.TiffError:
            count = 1  # refused: imread says so below, and the page is skipped
        pages += [pytest.param(path, p, id=f"{path.name}-{p}") for p in range(1, count + 1)]
    return pages


def ours_or_skip(path, page):
    try:
        return pxtif.imread(path, page)
    except pxtif.TiffError as refused:
        pytest.skip(f"the filter refuses it: {refused}")


@pytest.mark.parametrize("path,page", corpus_pages())
def test_page_equals_pillows(path, page):
    ours = ours_or_skip(path, page)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            image = Image.open(path)
            image.seek(page - 1)
            image.load()
        except Exception as refused:
            pytest.skip(f"Pillow does not read it: {refused}")
    facts = PageFacts(path, page)
    if facts.associated_alpha:
        pytest.skip("Pillow divides associated alpha out; the filter hands the samples over as stored")
    expected = from_pillow(image, facts)
    assert same_pixels(ours, expected), f"{ours.shape} against Pillow's {expected.shape}"


@pytest.mark.parametrize("path,page", corpus_pages())
def test_page_equals_tifffiles(path, page):
    ours = ours_or_skip(path, page)
    try:
        with tifffile.TiffFile(path) as tif:
            raw = tif.pages[page - 1].asarray()
    except Exception as refused:
        pytest.skip(f"tifffile does not read it: {refused}")
    expected = from_tifffile(raw, PageFacts(path, page))
    assert same_pixels(ours, expected), f"{ours.shape} against tifffile's {expected.shape}"


def test_refused_pages_name_their_cause(corpus):
    with pytest.raises(pxtif.TiffError, match="JPEG compression") as refused:
        pxtif.imread(corpus / "real" / "hopper_jpg.tif")
    assert refused.value.code == -15



def test_grey_with_alpha_is_rgba(corpus):
    image = pxtif.imread(corpus / "real" / "minisblack-2c-8b-alpha.tiff")
    assert image.shape == (64, 64, 4)
    assert (image[..., 0] == image[..., 1]).all() and (image[..., 1] == image[..., 2]).all()


def test_malformed_files_give_a_result_or_an_error(corpus):
    for path in sorted((corpus / "malformed").iterdir()):
        try:
            for page in pxtif.TiffFile(path):
                page.asarray()
        except pxtif.TiffError as refused:
            assert str(refused) and isinstance(refused.code, int)
