#!/usr/bin/env python3
"""Writes a Windows icon (.ico) holding the given PNG images, each as it is.

Usage: make-icon.py OUTPUT.ico IMAGE-16.png IMAGE-32.png ...
Windows reads PNG images inside an icon since Vista.
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG image")
    return struct.unpack(">II", data[16:24])


def main():
    output, images = sys.argv[1], [open(path, "rb").read() for path in sys.argv[2:]]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for data in images:
        width, height = png_size(data)
        # 256 is written 0.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                               len(data), offset)
        blobs += data
        offset += len(data)
    with open(output, "wb") as icon:
        icon.write(header + entries + blobs)


if __name__ == "__main__":
    main()
