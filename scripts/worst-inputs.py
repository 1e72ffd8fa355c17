#!/usr/bin/env python3
"""Writes the large and hostile .mirl files whose peak memory and time
docs/ROBUSTNESS.md records ("Peak memory against the work"):

  worst-inputs.py FILE WIDTH HEIGHT LAYERS   full-canvas layers of gradients
  worst-inputs.py --tiny FILE WIDTH HEIGHT LAYERS
                                             layers of 1 x 1 pixel: a few
                                             bytes a layer, whatever the canvas
"""
import struct
import sys
import zlib


def write(path, width, height, layers, block_of, attributes_of):
    out = bytearray(b"KNVS" + struct.pack(">iiiii", 16, 1, width, height, 1))
    rows = "".join("        <layer %s />\n" % attributes_of(i) for i in range(layers))
    xml = ('<image width="%d" height="%d" selectedLayerIndex="0">\n'
           "    <layers>\n%s    </layers>\n</image>\n" % (width, height, rows)).encode()
    out += b"INFO" + struct.pack(">i", len(xml)) + xml
    for i in range(layers):
        block = block_of(i)
        out += b"LAYR" + struct.pack(">i", len(block)) + block
    with open(path, "wb") as f:
        f.write(out)


def gradient_blocks(width, height):
    cache = {}

    def block(i):
        key = i % 4
        if key not in cache:
            row = bytearray()
            for x in range(width):
                row += bytes((255 if key == 0 else 160, (x + key * 40) & 255,
                              (x >> 4) & 255, key * 60))
            cache[key] = zlib.compress(bytes(row) * height, 6)
        return cache[key]
    return block


def main(args):
    tiny = args[:1] == ["--tiny"]
    if tiny:
        args = args[1:]
    path, width, height, layers = args[0], int(args[1]), int(args[2]), int(args[3])
    if tiny:
        pixel = zlib.compress(bytes((255, 1, 2, 3)))
        write(path, width, height, layers, lambda i: pixel,
              lambda i: 'name="l" width="1" height="1"')
    else:
        write(path, width, height, layers, gradient_blocks(width, height),
              lambda i: 'name="L%d" blendmode="%d" alpha="0.75"' % (i, i % 3))


if __name__ == "__main__":
    main(sys.argv[1:])
