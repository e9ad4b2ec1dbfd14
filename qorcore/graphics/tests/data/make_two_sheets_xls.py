#!/usr/bin/env python3
"""Writes two_sheets.xls, the binary workbook the reader tests open, record by record.

No writer of the binary workbook format is available here, so the file is put together by hand: a compound file
with 512-byte sectors (one allocation-table sector, one directory sector, then the "Workbook" stream in sectors of
its own) holding a workbook stream of version 8 records:

  sheet "Data":  A1 number 12.5, B1 shared string "alpha", A2 RK integer 7, B2 boolean TRUE,
                 A3 formula =42 with its cached value 42, B3 shared string "beta"
  sheet "Notes": C2 shared string "alpha" (the same shared string as Data!B1)

Run it from this folder: python3 make_two_sheets_xls.py
"""
import struct

SECTOR = 512
END_OF_CHAIN = 0xFFFFFFFE
FREE = 0xFFFFFFFF
FAT_SECTOR = 0xFFFFFFFD
NO_STREAM = 0xFFFFFFFF


def record(kind, body=b""):
    return struct.pack("<HH", kind, len(body)) + body


def bof(substream):
    # BIFF8, build and year as a spreadsheet program of that version writes them.
    return record(0x0809, struct.pack("<HHHHII", 0x0600, substream, 0x0DBB, 0x07CC, 0, 0x06))


def short_string(text):
    return struct.pack("<BB", len(text), 0) + text.encode("latin-1")


def sst(strings):
    body = struct.pack("<II", len(strings) + 1, len(strings))
    for text in strings:
        body += struct.pack("<HB", len(text), 0) + text.encode("latin-1")
    return record(0x00FC, body)


def xf(parent_style):
    # Font 0, number format 0 (General); a style record (0xFFF5) or a cell record of style 0.
    kind = 0xFFF5 if parent_style else 0x0001
    return record(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, kind, 0x20, 0, 0, 0, 0, 0, 0x20C0))


def font():
    return record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + struct.pack("<BB", 5, 0)
                  + b"Arial")


def worksheet(dimensions, cells):
    rows, columns = dimensions
    return (bof(0x0010) + record(0x0200, struct.pack("<IIHHH", 0, rows, 0, columns, 0)) + b"".join(cells)
            + record(0x000A))


def number(row, column, value):
    return record(0x0203, struct.pack("<HHHd", row, column, 15, value))


def label_sst(row, column, index):
    return record(0x00FD, struct.pack("<HHHI", row, column, 15, index))


def rk_integer(row, column, value):
    return record(0x027E, struct.pack("<HHHI", row, column, 15, (value << 2) | 0x2))


def boolean(row, column, value):
    return record(0x0205, struct.pack("<HHHBB", row, column, 15, 1 if value else 0, 0))


def formula_constant(row, column, value):
    # The formula =value (one integer token) and the value it had when last calculated.
    tokens = struct.pack("<BH", 0x1E, value)
    return record(0x0006, struct.pack("<HHHdHIH", row, column, 15, float(value), 0, 0, len(tokens)) + tokens)


def workbook_stream():
    strings = ["alpha", "beta"]
    sheets = [
        ("Data", worksheet((3, 2), [number(0, 0, 12.5), label_sst(0, 1, 0), rk_integer(1, 0, 7),
                                    boolean(1, 1, True), formula_constant(2, 0, 42), label_sst(2, 1, 1)])),
        ("Notes", worksheet((2, 3), [label_sst(1, 2, 0)])),
    ]
    # Sixteen style formats and one cell format, as every workbook carries them.
    formats = b"".join(xf(True) for _ in range(15)) + xf(False)
    head = bof(0x0005) + record(0x0042, struct.pack("<H", 0x04B0)) + record(0x0022, struct.pack("<H", 0))
    head += b"".join(font() for _ in range(5)) + formats
    # A stream shorter than 4096 bytes would go to the short-stream area; the padding records keep this one out.
    head += b"".join(record(0x005C, b" " * 112) for _ in range(30))

    def sheet_records(offsets):
        return b"".join(record(0x0085, struct.pack("<IBB", offset, 0, 0) + short_string(name))
                        for (name, _), offset in zip(sheets, offsets))

    globals_size = len(head) + len(sheet_records([0] * len(sheets))) + len(sst(strings)) + len(record(0x000A))
    offsets = []
    position = globals_size
    for _, body in sheets:
        offsets.append(position)
        position += len(body)
    return head + sheet_records(offsets) + sst(strings) + record(0x000A) + b"".join(body for _, body in sheets)


def directory_entry(name, kind, child, start, size):
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
            + struct.pack("<III", NO_STREAM, NO_STREAM, child) + b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16
            + struct.pack("<IQ", start, size))


def compound_file(stream):
    assert len(stream) >= 4096
    stream_sectors = (len(stream) + SECTOR - 1) // SECTOR
    fat = [FAT_SECTOR, END_OF_CHAIN] + [3 + i for i in range(stream_sectors - 1)] + [END_OF_CHAIN]
    fat += [FREE] * (SECTOR // 4 - len(fat))
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
              + struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + b"\0" * 6
              + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END_OF_CHAIN, 0, END_OF_CHAIN, 0)
              + struct.pack("<I", 0) + struct.pack("<I", FREE) * 108)
    directory = (directory_entry("Root Entry", 5, 1, END_OF_CHAIN, 0) + directory_entry("Workbook", 2, NO_STREAM, 2,
                                                                                      len(stream))
                 + directory_entry("", 0, NO_STREAM, 0, 0) * 2)
    for entry in (header, directory):
        assert len(entry) == SECTOR
    return header + struct.pack("<128I", *fat) + directory + stream.ljust(stream_sectors * SECTOR, b"\0")


if __name__ == "__main__":
    with open("two_sheets.xls", "wb") as out:
        out.write(compound_file(workbook_stream()))
