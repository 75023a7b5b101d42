"""What pxtif.imread must give for a page, worked out from what Pillow or tifffile read, under the
filter's own 8-bit rules where they differ from those readers (the README's list): the 4-bit grey
ramp 8 + 16 j (247 - 16 j when white is zero), the most significant byte of deeper grey samples,
the upper eight bits of 12-bit samples, CMYK as 255 - K - C limited to 0 ... 255, and every page
shown with its Orientation applied."""

import numpy as np
import tifffile


def oriented(array: np.ndarray, orientation: int) -> np.ndarray:
    """The stored array as Orientation `orientation` shows it (rows and columns are the first two axes)."""
    flips = {1: (), 2: (1,), 3: (0, 1), 4: (0,), 5: (), 6: (1,), 7: (0, 1), 8: (0,)}[orientation]
    if orientation >= 5:
        array = np.swapaxes(array, 0, 1)
    return np.flip(array, flips) if flips else array


def cmyk_rule(cmyk: np.ndarray) -> np.ndarray:
    c, m, y, k = (cmyk[..., i].astype(np.int32) for i in range(4))
    return np.clip(np.stack([255 - k - c, 255 - k - m, 255 - k - y], axis=-1), 0, 255).astype(np.uint8)


def grey4_rule(levels: np.ndarray, white_is_zero: bool) -> np.ndarray:
    return (247 - 16 * levels if white_is_zero else 8 + 16 * levels).astype(np.uint8)


class PageFacts:
    """The tags of a page that decide its rules, as tifffile decodes the directory."""

    def __init__(self, path, page: int) -> None:
        with tifffile.TiffFile(path) as tif:
            tags = tif.pages[page - 1].tags
            value = lambda code, default: tags[code].value if code in tags else default
            self.photometric = int(value(262, 1))
            bits = value(258, 1)
            self.bits = int(bits[0] if isinstance(bits, tuple) else bits)
            self.samples = int(value(277, 1))
            self.orientation = int(value(274, 1))
            self.planar = int(value(284, 1))
            extra = value(338, ())
            self.associated_alpha = 1 in (extra if isinstance(extra, tuple) else (extra,))
            colormap = value(320, None)
            self.colormap = None if colormap is None else (np.asarray(colormap).reshape(3, -1) >> 8).astype(np.uint8)
            if self.orientation not in range(1, 9):
                self.orientation = 1


def from_pillow(image, facts: PageFacts) -> np.ndarray:
    """The page as pxtif shows it, from Pillow's decoding of it."""
    mode = image.mode
    raw = np.asarray(image)
    if mode == "1":
        shown = raw.astype(np.uint8) * 255
    elif mode == "P":
        shown = np.asarray(image.convert("RGB"))
    elif mode == "CMYK":
        shown = cmyk_rule(raw)
    elif mode.startswith("I;16"):
        shown = (raw >> (4 if facts.bits == 12 else 8)).astype(np.uint8)
    elif mode == "L" and facts.bits == 4:
        levels = raw // 17
        shown = grey4_rule(15 - levels if facts.photometric == 0 else levels, facts.photometric == 0)
    elif mode in ("L", "RGB", "RGBA"):
        shown = raw
    else:
        raise NotImplementedError(f"Pillow mode {mode}")
    return oriented(shown, facts.orientation)


def from_tifffile(raw: np.ndarray, facts: PageFacts) -> np.ndarray:
    """The page as pxtif shows it, from tifffile's samples as stored."""
    if facts.planar == 2 and raw.ndim == 3:
        raw = np.moveaxis(raw, 0, -1)
    if facts.photometric == 3:
        shown = np.moveaxis(facts.colormap[:, raw.astype(np.intp)], 0, -1)
    elif facts.photometric == 5:
        shown = cmyk_rule(raw)
    elif facts.photometric in (0, 1) and facts.bits == 1:
        ones = raw.astype(bool)
        shown = np.where(ones if facts.photometric == 1 else ~ones, 255, 0).astype(np.uint8)
    elif facts.photometric in (0, 1) and facts.bits == 4:
        shown = grey4_rule(raw.astype(np.int32), facts.photometric == 0)
    elif raw.dtype.itemsize > 1:
        shown = (raw >> (8 * (raw.dtype.itemsize - 1))).astype(np.uint8)
    else:
        shown = raw
    if facts.photometric in (0, 1) and facts.samples == 2:
        # Grey with alpha: the grey level in red, green and blue, the alpha as stored.
        shown = np.stack([shown[..., 0], shown[..., 0], shown[..., 0], shown[..., 1]], axis=-1)
    return oriented(shown, facts.orientation)


def same_pixels(ours: np.ndarray, expected: np.ndarray) -> bool:
    """Equal, a grey page also matching RGB of three equal channels."""
    if ours.ndim == 2 and expected.ndim == 3 and expected.shape[2] == 3:
        if not (expected == expected[..., :1]).all():
            return False
        expected = expected[..., 0]
    return ours.shape == expected.shape and np.array_equal(ours, expected)
