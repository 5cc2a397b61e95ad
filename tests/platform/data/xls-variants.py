#!/usr/bin/python3
"""Writes the .xls variants the reader's tests use, from two files LibreOffice
wrote (short-datetime.xls and formulas.xls, from the .fods files beside them,
with `soffice --headless --convert-to xls`; a formula cell of a .fods is given
without a cached value, so that LibreOffice computes it on loading):

  short-shuffled.xls      the workbook's small blocks in reverse order: its
                          chain of small blocks goes backwards, nothing else
                          changes (xlrd reads what it reads in short-datetime.xls)
  short-badminifat.xls    the small-block table cut short: the workbook's chain
                          ends after its first block (xlrd refuses the file)
  short-badstart.xls      the workbook stream's first record (its BOF) wiped
                          (xlrd refuses the file)
  formula-boolean.xls     formulas.xls with E1 (=1>0) keeping its result as a
                          Boolean TRUE, as Excel writes it (LibreOffice writes
                          the number 1 under a Boolean format)

Run from this folder: /usr/bin/python3 xls-variants.py
"""
import struct

FREE, END = 0xFFFFFFFF, 0xFFFFFFFE


class Compound:
    def __init__(self, data):
        self.b = bytearray(data)
        self.size = 1 << struct.unpack_from('<H', self.b, 0x1E)[0]
        self.mini = 1 << struct.unpack_from('<H', self.b, 0x20)[0]
        difat = [s for s in struct.unpack_from('<109I', self.b, 0x4C) if s < 0xFFFFFFFA]
        self.fat = []
        for s in difat:
            self.fat += struct.unpack_from('<%dI' % (self.size // 4), self.b, self.at(s))

    def at(self, sector):
        return (sector + 1) * self.size

    def chain(self, start):
        out = []
        while start < 0xFFFFFFFA:
            out.append(start)
            start = self.fat[start]
        return out

    # File offset of each byte range of a stream kept in sectors.
    def offset(self, start, pos):
        sectors = self.chain(start)
        return self.at(sectors[pos // self.size]) + pos % self.size

    def entry(self, name):
        dirstart = struct.unpack_from('<I', self.b, 0x30)[0]
        for s in self.chain(dirstart):
            for k in range(self.size // 128):
                at = self.at(s) + 128 * k
                n = struct.unpack_from('<H', self.b, at + 0x40)[0]
                if self.b[at:at + n - 2].decode('utf-16-le') == name:
                    return at
        raise KeyError(name)

    def root(self):
        return self.entry('Root Entry')

    def minifat_offset(self, block):
        return self.offset(struct.unpack_from('<I', self.b, 0x3C)[0], 4 * block)

    def minifat(self, block):
        return struct.unpack_from('<I', self.b, self.minifat_offset(block))[0]

    def set_minifat(self, block, value):
        struct.pack_into('<I', self.b, self.minifat_offset(block), value)

    def block_offset(self, block):
        rootstart = struct.unpack_from('<I', self.b, self.root() + 0x74)[0]
        return self.offset(rootstart, block * self.mini)

    def workbook_blocks(self):
        e = self.entry('Workbook')
        block, out = struct.unpack_from('<I', self.b, e + 0x74)[0], []
        while block < 0xFFFFFFFA:
            out.append(block)
            block = self.minifat(block)
        return e, out

    def stream(self):
        e, blocks = self.workbook_blocks()
        length = struct.unpack_from('<I', self.b, e + 0x78)[0]
        data = b''.join(bytes(self.b[self.block_offset(k):self.block_offset(k) + self.mini]) for k in blocks)
        return data[:length]


def shuffled(data):
    c = Compound(data)
    e, blocks = c.workbook_blocks()
    contents = [bytes(c.b[c.block_offset(k):c.block_offset(k) + c.mini]) for k in blocks]
    places = list(reversed(sorted(blocks)))  # chain element i goes to places[i]
    for i, k in enumerate(places):
        c.b[c.block_offset(k):c.block_offset(k) + c.mini] = contents[i]
        c.set_minifat(k, places[i + 1] if i + 1 < len(places) else END)
    struct.pack_into('<I', c.b, e + 0x74, places[0])
    return bytes(c.b)


def bad_minifat(data):
    c = Compound(data)
    _, blocks = c.workbook_blocks()
    c.set_minifat(blocks[0], END)
    return bytes(c.b)


def bad_start(data):
    c = Compound(data)
    _, blocks = c.workbook_blocks()
    at = c.block_offset(blocks[0])
    c.b[at:at + 20] = b'\0' * 20
    return bytes(c.b)


def formula_boolean(data):
    c = Compound(data)
    stream = c.stream()
    pos = 0
    while pos + 4 <= len(stream):
        kind, length = struct.unpack_from('<HH', stream, pos)
        if kind == 0x0006 and struct.unpack_from('<HH', stream, pos + 4) == (0, 4):
            break
        pos += 4 + length
    else:
        raise SystemExit('no formula in E1')
    # The result: 01 (Boolean), 00, 01 (TRUE), 00 00 00, FF FF.
    e, blocks = c.workbook_blocks()
    value = bytes([1, 0, 1, 0, 0, 0, 0xFF, 0xFF])
    for i, byte in enumerate(value):
        p = pos + 4 + 6 + i
        at = c.block_offset(blocks[p // c.mini]) + p % c.mini
        c.b[at] = byte
    return bytes(c.b)


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


short = open('short-datetime.xls', 'rb').read()
write('short-shuffled.xls', shuffled(short))
write('short-badminifat.xls', bad_minifat(short))
write('short-badstart.xls', bad_start(short))
write('formula-boolean.xls', formula_boolean(open('formulas.xls', 'rb').read()))
