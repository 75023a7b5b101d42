"""imwrite: what it writes reads back the same in pxtif, tifffile, Pillow and libtiff, with its
texts and resolution; a page added to a file; and a failure leaves no file and no old file changed."""

import os
import shutil
import subprocess

import numpy as np
import pytest
import tifffile
from PIL import Image

import pxtif
from peer_views import same_pixels

rng = np.random.default_rng(7)
GREY = rng.integers(0, 256, (37, 53), dtype=np.uint8)
RGB = rng.integers(0, 256, (29, 41, 3), dtype=np.uint8)
BILEVEL = rng.integers(0, 2, (45, 70)).astype(bool)
FEW_GREYS = (rng.integers(0, 12, (33, 17)) * 20).astype(np.uint8)  # 12 levels: stored at 4 bits
PALETTE = np.array([[255, 0, 0], [0, 128, 0], [0, 0, 255], [250, 250, 0], [9, 9, 9]], dtype=np.uint8)
INDICES = rng.integers(0, len(PALETTE), (31, 23), dtype=np.uint8)

# image, compressions, what reading it back shows
CASES = [
    ("grey", GREY, ["none", "lzw"], GREY),
    ("rgb", RGB, ["none", "lzw"], RGB),
    ("bilevel", BILEVEL, ["none", "lzw", "mh", "g3", "g3-2d", "g4"], np.where(BILEVEL, 255, 0).astype(np.uint8)),
    ("four-bit grey", FEW_GREYS, ["none", "lzw"], FEW_GREYS),
]


def written(tmp_path, name, image, compression, **options):
    path = tmp_path / f"{name.replace(' ', '-')}-{compression}.tif"
    pxtif.imwrite(path, image, compression=compression, **options)
    return path


def as_shown(array):
    """A peer's grey, bilevel, palette or RGB image as a uint8 array."""
    if isinstance(array, Image.Image) and array.mode == "P":
        array = array.convert("RGB")
    array = np.asarray(array)
    return array.astype(np.uint8) * 255 if array.dtype == bool else array


def through_libtiff(path, tmp_path):
    """The page as libtiff shows it: RGB of tiff2rgba's uncompressed copy, colour map and
    photometric interpretation applied."""
    if shutil.which("tiff2rgba") is None:
        pytest.skip("libtiff's tiff2rgba is not installed")
    copy = tmp_path / "libtiff-rgba.tif"
    subprocess.run(["tiff2rgba", "-c", "none", str(path), str(copy)], check=True, capture_output=True)
    return tifffile.imread(copy)[..., :3]


@pytest.mark.parametrize("name,image,compression,shown",
                         [pytest.param(n, i, c, s, id=f"{n}-{c}") for n, i, cs, s in CASES for c in cs])
def test_pages_read_back_alike_everywhere(tmp_path, name, image, compression, shown):
    path = written(tmp_path, name, image, compression)
    assert np.array_equal(pxtif.imread(path), shown)
    assert same_pixels(shown, as_shown(Image.open(path)))
    assert same_pixels(shown, through_libtiff(path, tmp_path))
    # Debian's tifffile decodes neither LZW, the fax codings nor 4-bit samples.
    if compression == "none" and name != "four-bit grey":
        with tifffile.TiffFile(path) as tif:
            page = tif.pages[0]
            stored = page.asarray()
            if page.photometric == tifffile.PHOTOMETRIC.PALETTE:
                stored = np.moveaxis((page.colormap >> 8).astype(np.uint8)[:, stored.astype(np.intp)], 0, -1)
            assert same_pixels(shown, as_shown(stored))


def test_palette_indices_and_their_palette_round_trip(tmp_path):
    path = tmp_path / "palette.tif"
    pxtif.imwrite(path, INDICES, palette=PALETTE)
    indices, palette = pxtif.imread(path, palette=True)
    assert np.array_equal(palette[indices], PALETTE[INDICES])
    assert np.array_equal(pxtif.imread(path), PALETTE[INDICES])
    assert np.array_equal(np.asarray(Image.open(path).convert("RGB")), PALETTE[INDICES])


def test_texts_resolution_and_added_pages(tmp_path):
    path = tmp_path / "document.tif"
    pxtif.imwrite(path, GREY, comments={"artist": "Ada Lovelace", 3: "first page", "software": "é ü"},
                  resolution=(300, 150))
    pxtif.imwrite(path, BILEVEL, compression="g4", append=True, comments={"description": "second"})
    pxtif.imwrite(path, RGB, append=True)
    with pxtif.TiffFile(path) as tif:
        assert len(tif) == 3
        assert [p.info["compressionName"] for p in tif][1] is not None
        assert np.array_equal(tif[2].asarray(), RGB)
    assert pxtif.comment(path, "artist") == "Ada Lovelace"
    assert pxtif.comment(path, "description") == "first page"
    assert pxtif.comment(path, "software") == "é ü"
    assert pxtif.comment(path, "description", page=2) == "second"
    assert pxtif.comment(path, "artist", page=2) is None
    first = pxtif.info(path)[0]
    assert (first["xResolution"], first["yResolution"]) == (300, 150)
    with Image.open(path) as image:
        assert image.n_frames == 3
        assert image.tag_v2[315] == "Ada Lovelace"
        assert image.info["dpi"] == (300, 150)


def test_adding_to_a_file_that_is_not_tiff_changes_nothing(tmp_path):
    path = tmp_path / "notes.tif"
    path.write_bytes(b"not a TIFF file at all")
    with pytest.raises(pxtif.TiffError, match="cannot add a page"):
        pxtif.imwrite(path, GREY, append=True)
    assert path.read_bytes() == b"not a TIFF file at all"


@pytest.mark.parametrize("image,options,error", [
    (np.zeros((4, 4), np.uint16), {}, "uint8 or bool"),
    (np.zeros((4, 4, 4), np.uint8), {}, "no alpha"),
    (np.zeros((4, 4, 2), np.uint8), {}, r"\(h, w\) or \(h, w, 3\)"),
    (np.zeros((4,), np.uint8), {}, r"\(h, w\) or \(h, w, 3\)"),
    (GREY, {"compression": "jpeg"}, "compression"),
    (GREY, {"bits": 12}, "bits"),
    (GREY, {"comments": {"colour": "x"}}, "comment kind"),
    (GREY, {"comments": {"artist": "a\0b"}}, "zero"),
    (GREY, {"resolution": (0, 72)}, "resolution"),
    (INDICES, {"palette": PALETTE[:3]}, "past the palette"),
    (np.zeros((4, 70000), bool), {"compression": "g4"}, "wider than Group 3 and Group 4"),
])
def test_refusals_leave_no_file_and_the_old_one_whole(tmp_path, image, options, error):
    fresh = tmp_path / "fresh.tif"
    with pytest.raises(pxtif.TiffError, match=error):
        pxtif.imwrite(fresh, image, **options)
    old = tmp_path / "old.tif"
    pxtif.imwrite(old, GREY)
    before = old.read_bytes()
    with pytest.raises(pxtif.TiffError, match=error):
        pxtif.imwrite(old, image, **options)
    assert old.read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir()) == ["old.tif"]


def test_refusals_are_value_errors():
    with pytest.raises(ValueError):
        pxtif.imwrite("never.tif", np.zeros((2, 2), np.float32))


def test_a_link_is_followed_and_its_target_replaced(tmp_path):
    target = tmp_path / "target.tif"
    pxtif.imwrite(target, GREY)
    link = tmp_path / "link.tif"
    link.symlink_to(target.name)
    pxtif.imwrite(link, RGB)
    assert link.is_symlink()
    assert np.array_equal(pxtif.imread(target), RGB)


def test_a_folder_that_does_not_exist_is_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        pxtif.imwrite(tmp_path / "no" / "such.tif", GREY)
