#!/usr/bin/env python3
# Writes the ProDOS volume bench/run.sh measures: 65,535 blocks (32 MB), 40
# subdirectories of 50 small text files each, and a 1 MiB text file stored
# as a tree. Usage: make_prodos_volume.py <file>
import struct, sys
total = 65535
vol = bytearray(total * 512)
free = [True] * total
def take():
    for b in range(take.next, total):
        if free[b]:
            free[b] = False
            take.next = b + 1
            return b
    raise SystemExit("volume full")
take.next = 0
map_blocks = (total + 4095) // 4096
for b in range(6 + map_blocks):
    free[b] = False
def entry(name, storage, ftype, key, used, eof, header):
    e = bytearray(39)
    e[0] = (storage << 4) | len(name)
    e[1:1 + len(name)] = name.encode()
    e[0x10] = ftype
    struct.pack_into("<HH", e, 0x11, key, used)
    e[0x15:0x18] = eof.to_bytes(3, "little")
    e[0x1E] = 0xE3
    struct.pack_into("<H", e, 0x25, header)
    return e
class Directory:
    def __init__(self, blocks, header):
        self.blocks, self.slot, self.count = blocks, 1, 0
        self.header = header
    def add(self, e):
        if self.slot == 13:
            b = take()
            struct.pack_into("<H", vol, self.blocks[-1] * 512 + 2, b)
            struct.pack_into("<H", vol, b * 512, self.blocks[-1])
            self.blocks.append(b)
            self.slot = 0
        at = self.blocks[-1] * 512 + 4 + 39 * self.slot
        vol[at:at + 39] = e
        self.slot += 1
        self.count += 1
        struct.pack_into("<H", vol, self.blocks[0] * 512 + 4 + 0x21, self.count)
        return at
def header(block, storage, name, extra):
    h = bytearray(39)
    h[0] = (storage << 4) | len(name)
    h[1:1 + len(name)] = name.encode()
    h[0x1E], h[0x1F], h[0x20] = 0xC3, 39, 13
    h[0x23:0x27] = extra
    vol[block * 512 + 4:block * 512 + 43] = h
root_blocks = [2, 3, 4, 5]
for i, b in enumerate(root_blocks):
    struct.pack_into("<HH", vol, b * 512, root_blocks[i - 1] if i else 0,
                     root_blocks[i + 1] if i < 3 else 0)
    free[b] = False
header(2, 0xF, "BENCH", struct.pack("<HH", 6, total))
root = Directory(root_blocks, 2)
def add_text(directory, name, data):
    blocks = [take() for _ in range(max(1, (len(data) + 511) // 512))]
    for i, b in enumerate(blocks):
        vol[b * 512:b * 512 + len(data[i * 512:(i + 1) * 512])] = data[i * 512:(i + 1) * 512]
    if len(blocks) == 1:
        key, storage, used = blocks[0], 1, 1
    elif len(blocks) <= 256:
        key, storage, used = take(), 2, len(blocks) + 1
        for i, b in enumerate(blocks):
            vol[key * 512 + i], vol[key * 512 + 256 + i] = b & 0xFF, b >> 8
    else:
        key, storage = take(), 3
        used = len(blocks) + 1
        for j in range(0, len(blocks), 256):
            index = take()
            used += 1
            vol[key * 512 + j // 256], vol[key * 512 + 256 + j // 256] = index & 0xFF, index >> 8
            for i, b in enumerate(blocks[j:j + 256]):
                vol[index * 512 + i], vol[index * 512 + 256 + i] = b & 0xFF, b >> 8
    directory.add(entry(name, storage, 0x04, key, used, len(data), directory.blocks[0]))
for d in range(40):
    key = take()
    name = "DIR%02d" % d
    at = root.add(entry(name, 0xD, 0x0F, key, 1, 512, 2))
    header(key, 0xE, name, struct.pack("<HBB", at // 512, (at % 512 - 4) // 39 + 1, 39))
    sub = Directory([key], key)
    for f in range(50):
        add_text(sub, "FILE%02d" % f, ("FILE %d OF %s\r" % (f, name)).encode())
    used = len(sub.blocks)
    struct.pack_into("<H", vol, at + 0x13, used)
    vol[at + 0x15:at + 0x18] = (used * 512).to_bytes(3, "little")
add_text(root, "TREE", bytes([0xC1]) * (1 << 20))
for b in range(total):
    if free[b]:
        vol[6 * 512 + b // 8] |= 0x80 >> (b % 8)
open(sys.argv[1], "wb").write(vol)
