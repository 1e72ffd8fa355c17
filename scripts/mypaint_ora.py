#!/usr/bin/python3
"""MyPaint's own library, headless, as a second reader and writer of
OpenRaster (Debian's mypaint package; its library lives in
/usr/lib/mypaint and runs with the system's Python 3).

    mypaint_ora.py flatten IN.ora OUT.png   the canvas as MyPaint renders it
    mypaint_ora.py save IN.ora OUT.ora      MyPaint's own archive of IN
"""
import logging
import sys
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, "/usr/lib/mypaint")
logging.disable(logging.WARNING)

from lib import document, eotf, modes, mypaintlib  # noqa: E402

MYPAINT_NS = "{http://mypaint.org/ns/openraster}"


def load(path):
    image = ET.fromstring(zipfile.ZipFile(path).read("stack.xml"))
    # As the program opens a file by its default settings: the document's
    # transfer function when it names one, else MyPaint 1's (1.0, no linear
    # light); a layer without composite-op is normal in MyPaint 1's mode and
    # pigment (mypaint:spectral-wgm) in MyPaint 2's.
    value = image.get(MYPAINT_NS + "eotf")
    linear = value is not None and float(value) != 1.0
    eotf.set_eotf(float(value) if value else 1.0)
    modes.set_default_mode(mypaintlib.CombineSpectralWGM if linear
                           else mypaintlib.CombineNormal)
    doc = document.Document()
    doc.load(path)
    return doc, int(image.get("w")), int(image.get("h"))


def main(argv):
    doc, w, h = load(argv[2])
    if argv[1] == "flatten":
        # Rendered in whole tiles: the canvas is cut out afterwards.
        doc.layer_stack.save_as_png(argv[3], 0, 0, w, h, alpha=True,
                                    render_background=False)
    elif argv[1] == "save":
        doc.save(argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
