"""imread, info, comment and TiffFile on files Pillow and tifffile write: the array forms, every
Orientation, the descriptions pxtif info gives, the errors, and loads on many threads at once."""

import concurrent.futures
import json
import os
import subprocess

import numpy as np
import pytest
import tifffile
from PIL import Image

import pxtif
from peer_views import oriented

rng = np.random.default_rng(11)
RGB = rng.integers(0, 256, (6, 9, 3), dtype=np.uint8)
RGBA = rng.integers(0, 256, (5, 7, 4), dtype=np.uint8)
GREY = rng.integers(0, 256, (8, 5), dtype=np.uint8)


def test_array_forms(tmp_path):
    cases = {
        "rgb.tif": (lambda p: Image.fromarray(RGB).save(p), RGB),
        "rgba.tif": (lambda p: Image.fromarray(RGBA, "RGBA").save(p), RGBA),
        "grey.tif": (lambda p: Image.fromarray(GREY).save(p, compression="tiff_lzw"), GREY),
        "bilevel.tif": (lambda p: Image.fromarray(GREY > 127).save(p, compression="group4"),
                        np.where(GREY > 127, 255, 0).astype(np.uint8)),
        "grey16.tif": (lambda p: tifffile.imwrite(p, GREY.astype(np.uint16) * 256 + 3), GREY),
    }
    for name, (write, expected) in cases.items():
        write(tmp_path / name)
        array = pxtif.imread(tmp_path / name)
        assert array.dtype == np.uint8 and array.flags.c_contiguous and array.flags.writeable, name
        assert np.array_equal(array, expected), name


def test_palette_pages_expand_or_give_their_indices(tmp_path):
    path = tmp_path / "palette.tif"
    colours = rng.integers(0, 256, (256, 3), dtype=np.uint8)
    indices = rng.integers(0, 256, (10, 12), dtype=np.uint8)
    image = Image.fromarray(indices, "P")
    image.putpalette(colours.ravel().tolist())
    image.save(path)
    assert np.array_equal(pxtif.imread(path), colours[indices])
    got_indices, palette = pxtif.imread(path, palette=True)
    assert np.array_equal(got_indices, indices) and np.array_equal(palette, colours)
    Image.fromarray(RGB).save(tmp_path / "rgb.tif")
    with pytest.raises(ValueError, match="no palette"):
        pxtif.imread(tmp_path / "rgb.tif", palette=True)


@pytest.mark.parametrize("orientation", range(1, 9))
@pytest.mark.parametrize("image", [RGB, GREY, GREY > 127], ids=["rgb", "grey", "bilevel"])
def test_orientation_is_applied_as_pxtif_load_does(tmp_path, orientation, image):
    path = tmp_path / "oriented.tif"
    tifffile.imwrite(path, image, photometric="minisblack" if image.ndim == 2 else "rgb",
                     extratags=[(274, "H", 1, orientation, True)])
    stored = image.astype(np.uint8) * 255 if image.dtype == bool else image
    assert np.array_equal(pxtif.imread(path), oriented(stored, orientation))
    assert np.array_equal(pxtif.imread(path, oriented=False), stored)


def test_pages_info_and_texts(tmp_path, pxtif_program):
    path = tmp_path / "pages.tif"
    pxtif.imwrite(path, GREY, compression="none", comments={"artist": "A. Artist"}, resolution=(200, 100))
    pxtif.imwrite(path, GREY > 100, compression="g4", append=True)
    printed = subprocess.run([pxtif_program, "info", str(path), "--json"], check=True, capture_output=True, text=True)
    assert pxtif.info(path) == json.loads(printed.stdout)["pages"]
    with pxtif.TiffFile(path) as tif:
        assert len(tif) == 2
        assert [page.number for page in tif] == [1, 2]
        assert tif[1].info["compressionName"] == pxtif.info(path)[1]["compressionName"]
        assert np.array_equal(tif.asarray(1), pxtif.imread(path, 2))
        assert tif[0].comment("artist") == "A. Artist"
        with pytest.raises(IndexError):
            tif[2]


def test_errors_say_the_cause_and_carry_the_result(tmp_path):
    missing = tmp_path / "missing.tif"
    with pytest.raises(FileNotFoundError) as raised:
        pxtif.imread(missing)
    assert isinstance(raised.value, pxtif.TiffError) and raised.value.code == -10
    assert str(missing) in str(raised.value) and raised.value.filename == str(missing)
    with pytest.raises(IsADirectoryError):
        pxtif.info(tmp_path)
    png = tmp_path / "picture.tif"
    Image.fromarray(GREY).save(png, format="PNG")
    with pytest.raises(pxtif.TiffError, match="not a TIFF file .it is a PNG image.") as raised:
        pxtif.imread(png)
    assert not isinstance(raised.value, OSError)
    truncated = tmp_path / "truncated.tif"
    Image.fromarray(RGB).save(truncated)
    truncated.write_bytes(truncated.read_bytes()[:40])
    with pytest.raises(pxtif.TiffError, match="truncated"):
        pxtif.imread(truncated)
    Image.fromarray(GREY).save(tmp_path / "one.tif")
    with pytest.raises(IndexError, match="there is no page 2: the file has 1 page"):
        pxtif.imread(tmp_path / "one.tif", 2)
    with pytest.raises(ValueError):
        pxtif.comment(tmp_path / "one.tif", "colour")
    with pytest.raises(ValueError):
        pxtif.imread(tmp_path / "one.tif", page="1")


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_an_unreadable_file_is_a_permission_error(tmp_path):
    path = tmp_path / "secret.tif"
    Image.fromarray(GREY).save(path)
    path.chmod(0)
    with pytest.raises(PermissionError):
        pxtif.imread(path)


def test_threads_load_at_once(tmp_path):
    paths = []
    for i in range(16):
        paths.append(tmp_path / f"page{i}.tif")
        pxtif.imwrite(paths[-1], np.roll(RGB, i, axis=1), compression="lzw")
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        arrays = list(pool.map(pxtif.imread, paths * 8))
    for i, array in enumerate(arrays):
        assert np.array_equal(array, np.roll(RGB, i % 16, axis=1))


def test_help_explains():
    for function in (pxtif.imread, pxtif.imwrite, pxtif.info, pxtif.comment, pxtif.TiffFile):
        assert function.__doc__ and len(function.__doc__) > 80
    assert "oriented" in pxtif.imread.__doc__ and "palette" in pxtif.imread.__doc__
