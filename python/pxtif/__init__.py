"""pxtif: TIFF files as numpy arrays, through the PXTIF60N filter.

    >>> import pxtif
    >>> image = pxtif.imread("scan.tif")              # (h, w) grey, (h, w, 3) colour, (h, w, 4) with alpha
    >>> pxtif.imwrite("copy.tif", image, compression="lzw")
    >>> [page["width"] for page in pxtif.info("scan.tif")]
    >>> with pxtif.TiffFile("document.tif") as tif:
    ...     pages = [page.asarray() for page in tif]

Pages of 1 to 8 bits come as grey (bilevel pages as 0 and 255) when their palette is grey and as
RGB otherwise; 16-bit pages (5-5-5 words) and 24-bit pages as RGB; 32-bit pages as RGBA. Samples
deeper than 8 bits are reduced to their most significant byte, as the filter delivers them.
Every function releases the interpreter lock while the filter works, so threads load files in
parallel. Failures raise TiffError, which is also FileNotFoundError, PermissionError,
IsADirectoryError, ValueError, IndexError or MemoryError where one of those says what happened.
``pxtif.dask`` spreads work over a Dask cluster.
"""

from __future__ import annotations

import os
from typing import Iterator, Mapping, Sequence, Tuple, Union

import numpy as np

from . import _core
from ._errors import (
    TiffError,
    TiffFileNotFoundError,
    TiffIndexError,
    TiffIsADirectoryError,
    TiffMemoryError,
    TiffPermissionError,
    TiffValueError,
)

__all__ = [
    "COMMENT_KINDS",
    "COMPRESSIONS",
    "TiffError",
    "TiffFileNotFoundError",
    "TiffFile",
    "TiffIndexError",
    "TiffIsADirectoryError",
    "TiffMemoryError",
    "TiffPage",
    "TiffPermissionError",
    "TiffValueError",
    "comment",
    "imread",
    "imwrite",
    "info",
]

__version__ = "6.0.0"

#: The ten text tags, by the names pxtif takes (kinds 0 to 9 of the filter, in order).
COMMENT_KINDS = tuple(_core.comment_kind_name(kind) for kind in range(10))
#: The compressions imwrite takes.
COMPRESSIONS = ("none", "lzw", "mh", "g3", "g3-2d", "g4")

PathLike = Union[str, "os.PathLike[str]"]


def _path(path: PathLike) -> str:
    if not isinstance(path, (str, os.PathLike)):
        raise TiffValueError(f"a path is a str or os.PathLike, not {type(path).__name__}")
    return os.fspath(path)


def _page_number(page: int) -> int:
    if isinstance(page, bool) or not isinstance(page, (int, np.integer)):
        raise TiffValueError(f"page is a number from 1, not {page!r}")
    if page < 1:
        raise TiffIndexError(f"pages count from 1, not {page}")
    return int(page)


def _comment_kind(kind: Union[str, int]) -> int:
    if isinstance(kind, (int, np.integer)) and not isinstance(kind, bool) and 0 <= kind <= 9:
        return int(kind)
    if isinstance(kind, str) and _core.comment_kind(kind) >= 0:
        return _core.comment_kind(kind)
    raise TiffValueError(f"a comment kind is one of {', '.join(COMMENT_KINDS)} or 0 to 9, not {kind!r}")


def imread(path: PathLike, page: int = 1, *, palette: bool = False,
           oriented: bool = True) -> Union[np.ndarray, Tuple[np.ndarray, np.ndarray]]:
    """Reads one page of a TIFF file into a new uint8 array.

    page      the page, counted from 1 (TiffIndexError past the last page).
    palette   for pages of 1 to 8 bits: give ``(indices, palette)`` instead, the (h, w) palette
              indices and the (2**bits, 3) palette (TiffValueError for deeper pages).
    oriented  show the page as viewers do, with its TIFF Orientation applied (rows, columns,
              and for orientations 5 to 8 width and height swapped), as ``pxtif load`` does;
              False gives the rows as stored.

    Returns (h, w) for grey and bilevel pages (bilevel as 0 and 255), (h, w, 3) for colour,
    palette pages expanded, and (h, w, 4) for pages with alpha.
    """
    return _core.load(_path(path), _page_number(page), bool(oriented), bool(palette))


def info(path: PathLike) -> list:
    """Describes every page of a TIFF file: a list of dicts, one per page, with the fields of
    ``pxtif info --json`` (page, width, height, bitsPerPixel, compressionName (None for
    uncompressed pages), xResolution, yResolution in dots per inch, ...)."""
    return _core.describe(_path(path))


def comment(path: PathLike, kind: Union[str, int], page: int = 1) -> Union[str, None]:
    """One text tag of a page, or None when the page has none.

    kind is one of COMMENT_KINDS (artist, copyright, datetime, description, host, make, model,
    document, pagename, software) or its number 0 to 9. Bytes that are not UTF-8 are kept as
    surrogate escapes (``text.encode("utf-8", "surrogateescape")`` gives them back).
    """
    number = _comment_kind(kind)
    text = _core.comment(_path(path), number, _page_number(page))
    return None if text is None else text.decode("utf-8", "surrogateescape")


def _image_of(array: np.ndarray, palette) -> tuple:
    """The extension's form of an image: pixels, kind, palette words."""
    array = np.asarray(array)
    if array.dtype == np.bool_:
        if array.ndim != 2:
            raise TiffValueError(f"a bool image is (h, w), not {array.shape}")
        return np.where(array, np.uint8(255), np.uint8(0)), "grey", []
    if array.dtype != np.uint8:
        raise TiffValueError(f"imwrite takes uint8 or bool arrays, not {array.dtype}")
    if palette is not None:
        colours = np.asarray(palette)
        if array.ndim != 2:
            raise TiffValueError(f"palette indices are (h, w), not {array.shape}")
        if colours.dtype != np.uint8 or colours.ndim != 2 or colours.shape[1] != 3 or not 1 <= len(colours) <= 256:
            raise TiffValueError("a palette is a (n, 3) uint8 array of 1 to 256 colours")
        if array.size and int(array.max()) >= len(colours):
            raise TiffValueError(f"index {int(array.max())} is past the palette's {len(colours)} colours")
        words = [int(r) << 16 | int(g) << 8 | int(b) for r, g, b in colours]
        return np.ascontiguousarray(array), "palette", words
    if array.ndim == 2:
        return np.ascontiguousarray(array), "grey", []
    if array.ndim == 3 and array.shape[2] == 3:
        return np.ascontiguousarray(array), "rgb", []
    if array.ndim == 3 and array.shape[2] == 4:
        raise TiffValueError("the filter stores no alpha: write image[..., :3], or flatten the alpha first")
    raise TiffValueError(f"imwrite takes (h, w) or (h, w, 3) arrays, not {array.shape}")


def imwrite(path: PathLike, array: np.ndarray, *, compression: str = "lzw", append: bool = False,
            comments: Union[Mapping[Union[str, int], str], None] = None,
            resolution: Union[Tuple[int, int], None] = None, bits: Union[int, None] = None,
            palette: Union[np.ndarray, None] = None) -> None:
    """Writes an image as a TIFF page.

    array        uint8 (h, w) grey, (h, w, 3) RGB, or bool (h, w) for black and white (True is
                 white); with ``palette``, (h, w) indices into it.
    compression  "lzw" (default), "none", or for black and white "mh", "g3", "g3-2d", "g4"
                 (grey and colour images are stored at 1 bit by a 50 % threshold then).
    append       add the page behind the last page of the file (a new file when there is none).
    comments     text tags: {kind: text}, kinds as in COMMENT_KINDS or 0 to 9.
    resolution   (x, y) in dots per inch; 72 when not given.
    bits         1, 4, 8, 16 or 24; by default the smallest depth that stores the image exactly.
    palette      (n, 3) uint8 colours for palette indices.

    The file is written under a temporary name beside it and renamed when complete (a page added
    to a file goes into a copy of it), so that a failure leaves the old file, or none, behind.
    """
    target = _path(path)
    if compression not in COMPRESSIONS:
        raise TiffValueError(f"compression is one of {', '.join(COMPRESSIONS)}, not {compression!r}")
    pixels, kind, words = _image_of(array, palette)
    texts = {}
    for key, text in (comments or {}).items():
        if not isinstance(text, str):
            raise TiffValueError(f"comment {key!r} is a str, not {type(text).__name__}")
        if "\0" in text:
            raise TiffValueError(f"comment {key!r} holds a zero character, which ends a TIFF text")
        texts[_comment_kind(key)] = text.encode("utf-8", "surrogateescape")
    x_resolution = y_resolution = 0
    if resolution is not None:
        try:
            x_resolution, y_resolution = (int(v) for v in resolution)
        except (TypeError, ValueError):
            raise TiffValueError(f"resolution is (x, y) in dots per inch, not {resolution!r}") from None
        if not (0 < x_resolution < 2**32 and 0 < y_resolution < 2**32):
            raise TiffValueError(f"resolution is (x, y), each above 0, not {resolution!r}")
    _core.save(target, pixels, kind, words, compression, int(bits or 0), bool(append), texts,
               x_resolution, y_resolution)


class TiffPage:
    """One page of a TiffFile: ``info`` describes it, ``asarray()`` loads it."""

    def __init__(self, path: str, number: int, description: dict) -> None:
        self.path = path
        self.number = number
        self.info = description

    @property
    def shape(self) -> tuple:
        """The stored height and width."""
        return (self.info["height"], self.info["width"])

    def asarray(self, *, palette: bool = False, oriented: bool = True):
        """The page's pixels, as ``imread`` gives them."""
        return imread(self.path, self.number, palette=palette, oriented=oriented)

    def comment(self, kind: Union[str, int]) -> Union[str, None]:
        """One text tag of the page, as ``comment`` gives it."""
        return comment(self.path, kind, self.number)

    def __repr__(self) -> str:
        return f"<TiffPage {self.number} of {self.path!r}: {self.info['width']} x {self.info['height']}, " \
               f"{self.info['bitsPerPixel']} bits>"


class TiffFile:
    """The pages of a TIFF file: ``len()``, indexing from 0 and iteration give TiffPage objects.

    The file is described once, when opened; each page is read when asked for. It holds no open
    file, so ``with`` is optional.
    """

    def __init__(self, path: PathLike) -> None:
        self.path = _path(path)
        self.pages: Sequence[TiffPage] = [TiffPage(self.path, d["page"], d) for d in info(self.path)]

    def __len__(self) -> int:
        return len(self.pages)

    def __getitem__(self, index: int) -> TiffPage:
        try:
            return self.pages[index]
        except IndexError:
            raise TiffIndexError(f"{self.path}: there is no page index {index}: the file has {len(self)} pages",
                                 path=self.path) from None

    def __iter__(self) -> Iterator[TiffPage]:
        return iter(self.pages)

    def asarray(self, key: int = 0, **options):
        """The pixels of page index ``key`` (from 0)."""
        return self[key].asarray(**options)

    def __enter__(self) -> "TiffFile":
        return self

    def __exit__(self, *exc) -> None:
        return None

    def __repr__(self) -> str:
        return f"<TiffFile {self.path!r}: {len(self)} pages>"
