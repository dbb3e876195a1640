#!/usr/bin/env python3
"""An independent reader and writer of page snapshot bytes, for the tests.

It shares no code with the program: it checks the envelope, the three parts,
every key-value table's block and meta checksums, unpacks LZ4 blocks with
python3-lz4, and prints what the tables hold. Its writer builds snapshots
with uncompressed blocks from entries given as JSON.

  page_bytes.py envelope FILE     prints "mode N" when the checksum holds
  page_bytes.py read FILE         prints the snapshot's keys and text spans
  page_bytes.py write JSON FILE   writes a snapshot of the JSON's entries
"""
import json
import struct
import sys

import lz4.frame
import xxhash

SEED = struct.unpack("<I", b"VEXA")[0]


def xxh32(data):
    return xxhash.xxh32(data, seed=SEED).intdigest()


class Bytes:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("runs past the end")
        part = self.data[self.at:self.at + n]
        self.at += n
        return part

    def byte(self):
        return self.take(1)[0]

    def varint(self):
        value, shift = 0, 0
        while True:
            b = self.byte()
            value |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return value

    def svarint(self):
        v = self.varint()
        return (v >> 1) ^ -(v & 1)

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def bytestring(self):
        return self.take(self.varint())

    def done(self):
        return self.at == len(self.data)


def open_envelope(data):
    if len(data) < 22 or data[:4] != b"vexa":
        raise ValueError("not page bytes")
    stored = struct.unpack("<I", data[16:20])[0]
    if xxh32(data[20:]) != stored:
        raise ValueError("checksum mismatch")
    return struct.unpack(">H", data[20:22])[0], data[22:]


def read_table(data):
    if data[:5] != b"VEXA\0":
        raise ValueError("bad table header")
    meta = struct.unpack("<I", data[-4:])[0]
    m = Bytes(data[meta:-4])
    count = m.u32()
    blocks = []
    for _ in range(count):
        offset = m.u32()
        first = m.take(m.u16())
        flags = m.byte()
        large = bool(flags & 0x80)
        last = None if large else m.take(m.u16())
        blocks.append((offset, first, last, large, flags & 0x7F))
    if xxh32(data[meta + 4:meta + m.at]) != m.u32() or not m.done():
        raise ValueError("meta checksum mismatch")
    entries = []
    for index, (offset, first, last, large, compression) in enumerate(blocks):
        end = blocks[index + 1][0] if index + 1 < len(blocks) else meta
        stored = data[offset:end - 4]
        if xxh32(stored) != struct.unpack("<I", data[end - 4:end])[0]:
            raise ValueError("block checksum mismatch")
        content = lz4.frame.decompress(stored) if compression == 1 else stored
        if large:
            entries.append((first, content))
            continue
        n = struct.unpack("<H", content[-2:])[0]
        data_end = len(content) - 2 - 2 * n
        offsets = list(struct.unpack("<%dH" % n, content[data_end:-2]))
        for i, start in enumerate(offsets):
            stop = offsets[i + 1] if i + 1 < n else data_end
            chunk = content[start:stop]
            if i == 0:
                entries.append((first, chunk))
                continue
            prefix = chunk[0]
            rest = struct.unpack("<H", chunk[1:3])[0]
            entries.append((first[:prefix] + chunk[3:3 + rest], chunk[3 + rest:]))
        if entries[-1][0] != last:
            raise ValueError("last key differs")
    return entries


def delta_column(data):
    b = Bytes(data)
    values, total = [], 0
    while not b.done():
        length = b.svarint()
        if length > 0:
            delta = b.svarint()
            for _ in range(length):
                total += delta
                values.append(total)
        else:
            for _ in range(-length):
                total += b.svarint()
                values.append(total)
    return values


def text_state(value):
    b = Bytes(value)
    kind, depth, parent = b.byte(), b.varint(), b.byte()
    text = b.bytestring().decode("utf-8")
    peers = [struct.unpack("<Q", b.take(8))[0] for _ in range(b.varint())]
    fields, columns = b.varint(), b.varint()
    cols = [delta_column(b.bytestring()) for _ in range(columns)]
    keys, marks = b.varint(), b.varint()
    return kind, depth, parent, text, peers, fields, list(zip(*cols)), keys, marks


def read(path):
    mode, body = open_envelope(open(path, "rb").read())
    b = Bytes(body)
    parts = [b.take(b.u32()) for _ in range(3)]
    print("mode", mode)
    for key, _ in read_table(parts[0]):
        print("oplog", key.hex())
    if parts[1] == b"E":
        print("state rebuilt")
    else:
        for key, value in read_table(parts[1]):
            print("state", key.hex())
            kind, depth, parent, text, peers, fields, spans, keys, marks = text_state(value)
            print("text", json.dumps(text))
            print("container", kind, depth, parent, fields, keys, marks)
            for peer in peers:
                print("peer", "%016x" % peer)
            for row in spans:
                print("span", *row)
    print("shallow", len(parts[2]))


def build_table(entries, block_size=4096):
    out = bytearray(b"VEXA\0")
    descriptions = bytearray()
    blocks = []

    def prefix_len(a, b):
        n = 0
        while n < min(len(a), len(b), 255) and a[n] == b[n]:
            n += 1
        return n

    current = None
    for key, value in sorted(entries):
        if current is not None:
            first, data, offsets, last = current
            p = prefix_len(first, key)
            s, v, d, n = len(key) - p, len(value), len(data), len(offsets)
            if d + s + v + 3 <= 65535 and d + 2 * n + s + v + 9 <= block_size and n < 65535:
                offsets.append(d)
                data += bytes([p]) + struct.pack("<H", s) + key[p:] + value
                current = (first, data, offsets, key)
                continue
            blocks.append((first, bytes(data) + struct.pack("<%dH" % n, *offsets) + struct.pack("<H", n), last))
            current = None
        if len(value) > 65535 or len(value) > block_size:
            blocks.append((key, value, None))
        else:
            current = (key, bytearray(value), [0], key)
    if current is not None:
        first, data, offsets, last = current
        blocks.append((first, bytes(data) + struct.pack("<%dH" % len(offsets), *offsets)
                       + struct.pack("<H", len(offsets)), last))
    for first, content, last in blocks:
        descriptions += struct.pack("<I", len(out)) + struct.pack("<H", len(first)) + first
        descriptions += bytes([0x80 if last is None else 0])
        if last is not None:
            descriptions += struct.pack("<H", len(last)) + last
        out += content + struct.pack("<I", xxh32(content))
    meta = len(out)
    out += struct.pack("<I", len(blocks)) + descriptions + struct.pack("<I", xxh32(bytes(descriptions)))
    out += struct.pack("<I", meta)
    return bytes(out)


def write(description, path):
    spec = json.load(open(description))
    oplog = build_table([(bytes.fromhex(k), bytes.fromhex(v)) for k, v in spec["oplog"]])
    if "state" in spec:
        state = build_table([(bytes.fromhex(k), bytes.fromhex(v)) for k, v in spec["state"]])
    else:
        state = b"E"
    body = struct.pack("<I", len(oplog)) + oplog + struct.pack("<I", len(state)) + state + struct.pack("<I", 0)
    tail = struct.pack(">H", 3) + body
    open(path, "wb").write(b"vexa" + bytes(12) + struct.pack("<I", xxh32(tail)) + tail)


def main():
    command = sys.argv[1]
    if command == "envelope":
        mode, _ = open_envelope(open(sys.argv[2], "rb").read())
        print("mode", mode)
    elif command == "read":
        read(sys.argv[2])
    elif command == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
