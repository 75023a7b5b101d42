#!/usr/bin/env python3
"""Writes the fuzz targets' seeds into fuzz/seeds/<target>/: small pages written by Pillow in every
compression the filter reads, and for the codec and save targets the option bytes each one reads
first followed by a stream or a file. Run it again only to change the seeds."""
import io
import os
import struct
import sys

from PIL import Image

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def image(mode, size, seed):
    w, h = size
    im = Image.new(mode, size)
    px = []
    state = seed
    for y in range(h):
        for x in range(w):
            state = (state * 1103515245 + 12345) & 0xFFFFFFFF
            v = ((x // 5 + y // 3) * 37 + (state >> 28)) & 255
            if mode == "1":
                px.append(255 if (x // 7 + y // 2) % 3 else 0)
            elif mode == "RGB":
                px.append((v, (v * 3) & 255, (x * 9) & 255))
            elif mode == "CMYK":
                px.append((v, 255 - v, x & 255, y & 255))
            else:
                px.append(v)
    im.putdata(px)
    return im


def tiff(im, **options):
    out = io.BytesIO()
    im.save(out, "TIFF", **options)
    return out.getvalue()


def raw_tiff(width, height, bits, photometric, data, extra=(), planar=1):
    """A little-endian page of one strip (or one strip a plane), its samples given as stored:
    bits is the list of BitsPerSample, extra more (tag, type, values) entries."""
    samples = len(bits)
    strips = [data] if planar == 1 else [data[i * len(data) // samples : (i + 1) * len(data) // samples] for i in range(samples)]
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, bits), (259, 3, [1]), (262, 3, [photometric]),
               (277, 3, [samples]), (278, 4, [height]), (284, 3, [planar])] + list(extra)
    body = bytearray(b"II*\0\0\0\0\0")
    offsets = []
    for strip in strips:
        offsets.append(len(body))
        body += strip
    entries += [(273, 4, offsets), (279, 4, [len(strip) for strip in strips])]
    entries.sort()
    if len(body) % 2:
        body += b"\0"
    ifd = len(body)
    struct.pack_into("<I", body, 4, ifd)
    out = bytearray(struct.pack("<H", len(entries)))
    late = bytearray()
    late_at = ifd + 2 + 12 * len(entries) + 4
    for tag, typ, values in entries:
        fmt = {3: "H", 4: "I", 5: "II"}[typ]
        packed = b"".join(struct.pack("<" + fmt, *(v if isinstance(v, tuple) else (v,))) for v in values)
        if len(packed) <= 4:
            out += struct.pack("<HHI", tag, typ, len(values)) + packed.ljust(4, b"\0")
        else:
            out += struct.pack("<HHII", tag, typ, len(values), late_at + len(late))
            late += packed
    out += b"\0\0\0\0"
    return bytes(body + out + late)


def ramp(count, seed):
    return bytes(((i * 37 + seed) ^ (i >> 3)) & 255 for i in range(count))


def first_strip(data):
    """The first strip of a little-endian file Pillow wrote."""
    assert data[:2] == b"II"
    (ifd,) = struct.unpack_from("<I", data, 4)
    (count,) = struct.unpack_from("<H", data, ifd)
    values = {}
    for i in range(count):
        tag, typ, n, value = struct.unpack_from("<HHII", data, ifd + 2 + 12 * i)
        if typ == 3 and n == 1:
            value &= 0xFFFF
        if n > 1:
            size = 2 if typ == 3 else 4
            fmt = "<H" if typ == 3 else "<I"
            value = struct.unpack_from(fmt, data, value)[0]
        values[tag] = value
    return data[values[273] : values[273] + values[279]]


def write(target, name, data):
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    pages = {
        "grey-raw": tiff(image("L", (24, 9), 1)),
        "grey-packbits": tiff(image("L", (40, 12), 2), compression="packbits"),
        "rgb-lzw": tiff(image("RGB", (33, 10), 3), compression="tiff_lzw"),
        "bilevel-g3": tiff(image("1", (90, 14), 4), compression="group3"),
        "bilevel-g4": tiff(image("1", (90, 14), 5), compression="group4"),
        "bilevel-mh": tiff(image("1", (90, 14), 6), compression="tiff_ccitt"),
        "palette-lzw": tiff(image("L", (20, 8), 7).convert("P"), compression="tiff_lzw"),
        "cmyk-raw": tiff(image("CMYK", (12, 6), 8)),
        "grey-tiled-lzw": tiff(image("L", (40, 40), 9), compression="tiff_lzw", tile=(16, 16)),
        "rgb-planar-packbits": tiff(image("RGB", (17, 5), 10)),
    }
    multi = io.BytesIO()
    image("L", (16, 4), 11).save(multi, "TIFF", save_all=True, append_images=[image("RGB", (8, 8), 12), image("1", (30, 3), 13)])
    pages["three-pages"] = multi.getvalue()
    # Samples the host is shown another way than stored.
    pages["grey-alpha-packbits"] = tiff(image("LA", (19, 7), 15), compression="packbits")
    pages["rgb16-raw"] = raw_tiff(13, 5, [16, 16, 16], 2, ramp(13 * 5 * 6, 16))
    pages["rgba16-planar"] = raw_tiff(11, 4, [16] * 4, 2, ramp(11 * 4 * 8, 17), [(338, 3, [2])], planar=2)
    pages["cmyk16-raw"] = raw_tiff(9, 4, [16] * 4, 5, ramp(9 * 4 * 8, 18))
    pages["grey2-fill-order-2"] = raw_tiff(21, 6, [2], 1, ramp(6 * 6, 19), [(266, 3, [2])])
    pages["palette2-raw"] = raw_tiff(17, 5, [2], 3, ramp(5 * 5, 20), [(320, 3, [0, 0x4000, 0x8000, 0xFFFF] * 3)])
    pages["ycbcr-raw"] = raw_tiff(15, 6, [8, 8, 8], 6, ramp(15 * 6 * 3, 21),
                                  [(530, 3, [1, 1]), (532, 5, [(16, 1), (235, 1), (128, 1), (240, 1), (128, 1), (240, 1)])])
    for name, data in pages.items():
        write("read", name + ".tif", data)

    # The codec targets: width (2 bytes), height, form, depth choice, then the stream.
    def head(width, height, form, strips=1, choice=0):
        w = width - 1
        large = 0x80 if width > 256 or height > 64 else 0
        return bytes([w & 255, (w >> 8 & 15) | (strips - 1) << 4, height - 1, form | large, choice])

    write("packbits", "grey", head(40, 12, 4) + first_strip(pages["grey-packbits"]))
    write("lzw", "rgb", head(33, 10, 6) + first_strip(pages["rgb-lzw"]))
    write("lzw", "grey-predictor", head(20, 8, 4 | 0x10) + first_strip(tiff(image("L", (20, 8), 14), compression="tiff_lzw")))
    write("mh", "bilevel", head(90, 14, 0) + first_strip(pages["bilevel-mh"]))
    # The fax target: mode, width, height, layout, tile width, extra, then the data.
    def fax_head(mode, width, height, layout=0, tile=0, extra=0):
        return bytes([mode, (width - 1) & 255 if mode & 0x80 == 0 else width & 255, (width - 1) >> 8 if mode & 0x80 == 0 else width >> 8,
                      (height - 1) & 255, (height - 1) >> 8, layout, tile, extra])
    write("fax", "g3-1d", fax_head(0, 90, 14) + first_strip(pages["bilevel-g3"]))
    write("fax", "g4", fax_head(2, 90, 14) + first_strip(pages["bilevel-g4"]))
    write("fax", "g3-2d", fax_head(1, 90, 14) + first_strip(tiff(image("1", (90, 14), 4), compression="group3", tiffinfo={292: 1})))

    # The save targets: format, depth, width (2 bytes), height, pattern, options, comment kinds (2 bytes).
    def save_head(format_index, depth_index, width, height, pattern, options=0, kinds=0):
        w = (width - 1) | (0x8000 if width > 1024 else 0)
        depth = depth_index | (0x40 if height > 64 else 0)
        return bytes([format_index, depth, w & 255, w >> 8, height - 1, pattern, options, kinds & 255, kinds >> 8])
    texts = bytes(range(60, 120))
    write("save", "lzw-onto-three-pages", save_head(1, 2, 300, 20, 2, 0, 0b101) + texts + pages["three-pages"])
    write("save", "g4-onto-g3", save_head(5, 0, 2600, 4, 1, 1) + pages["bilevel-g3"])
    write("save", "mh-onto-grey", save_head(2, 0, 1800, 6, 0x11) + pages["grey-raw"])
    write("save", "rgb-onto-rgb", save_head(0, 4, 30, 7, 0x22) + pages["rgb-lzw"])
    write("roundtrip", "lzw-noise", save_head(1, 2, 200, 40, 0) + bytes((i * 7919 >> 3) & 255 for i in range(4000)))
    write("roundtrip", "g3-2d-runs", save_head(4, 0, 1000, 8, 0x20) + bytes([0, 0, 255, 255, 0x0F, 0xF0] * 300))
    write("roundtrip", "16-bits", save_head(0, 3, 21, 5, 0x10, 2) + bytes(range(256)))


if __name__ == "__main__":
    sys.exit(main())
