#!/usr/bin/python3
"""An independent reader and writer of encrypted vault files, built on
python3-nacl and python3-argon2, to check the C++ side against.

    wvault_cross.py read FILE PASSPHRASE
        prints the vault's contents as lines:
        "generation N", then "file PATH_HEX CONTENT_HEX" per file, then
        "folder PATH_HEX" per folder, in the body's order
    wvault_cross.py write FILE PASSPHRASE MEMORY PASSES LANES
        writes a new vault holding the lines read from standard input
        (the same "file" and "folder" lines)
"""
import os
import struct
import sys

from argon2.low_level import Type, hash_secret_raw
from nacl.bindings import (crypto_aead_xchacha20poly1305_ietf_decrypt,
                           crypto_aead_xchacha20poly1305_ietf_encrypt)

MAGIC = b"wendle\x00v"
HEAD = 4096


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def derive(passphrase, salt, memory, passes, lanes):
    return hash_secret_raw(passphrase, salt, time_cost=passes, memory_cost=memory,
                           parallelism=lanes, hash_len=32, type=Type.ID, version=19)


def read(path, passphrase):
    data = open(path, "rb").read()
    head = data[:HEAD]
    assert len(head) == HEAD and head[:8] == MAGIC, "not a vault"
    version, = struct.unpack_from("<H", head, 8)
    checked = 260 if version == 2 else 236
    assert struct.unpack_from("<Q", head, checked)[0] == fnv1a64(head[:checked]), "damaged head"
    memory, passes, lanes = struct.unpack_from("<III", head, 32)
    salt = head[44:60]
    slot = head[60:132]
    nonce = head[204:228]
    body_len, = struct.unpack_from("<Q", head, 228)
    generation = struct.unpack_from("<Q", head, 236)[0] if version == 2 else 0
    key = derive(passphrase, salt, memory, passes, lanes)
    data_key = crypto_aead_xchacha20poly1305_ietf_decrypt(slot[24:], None, slot[:24], key)
    assert len(data[HEAD:]) == body_len, "wrong body length"
    plain = crypto_aead_xchacha20poly1305_ietf_decrypt(data[HEAD:], head, nonce, data_key)

    out = ["generation %d" % generation]
    pos = 0

    def take(n):
        nonlocal pos
        assert pos + n <= len(plain), "body runs short"
        piece = plain[pos:pos + n]
        pos += n
        return piece

    files, = struct.unpack("<Q", take(8))
    for _ in range(files):
        name = take(struct.unpack("<I", take(4))[0])
        content = take(struct.unpack("<Q", take(8))[0])
        out.append("file %s %s" % (name.hex(), content.hex()))
    folders, = struct.unpack("<Q", take(8))
    for _ in range(folders):
        out.append("folder %s" % take(struct.unpack("<I", take(4))[0]).hex())
    assert pos == len(plain), "bytes left over"
    print("\n".join(out))


def write(path, passphrase, memory, passes, lanes, lines):
    files, folders = [], []
    for line in lines:
        parts = line.split()
        if parts and parts[0] == "file":
            files.append((bytes.fromhex(parts[1]), bytes.fromhex(parts[2]) if len(parts) > 2 else b""))
        elif parts and parts[0] == "folder":
            folders.append(bytes.fromhex(parts[1]))
    plain = struct.pack("<Q", len(files))
    for name, content in files:
        plain += struct.pack("<I", len(name)) + name + struct.pack("<Q", len(content)) + content
    plain += struct.pack("<Q", len(folders))
    for name in folders:
        plain += struct.pack("<I", len(name)) + name

    uuid, salt, data_key = os.urandom(16), os.urandom(16), os.urandom(32)
    key = derive(passphrase, salt, memory, passes, lanes)
    slot_nonce = os.urandom(24)
    slot = slot_nonce + crypto_aead_xchacha20poly1305_ietf_encrypt(data_key, None, slot_nonce, key)
    nonce = os.urandom(24)
    head = bytearray(HEAD)
    head[0:8] = MAGIC
    struct.pack_into("<HH", head, 8, 2, 0)
    head[12:28] = uuid
    head[28] = 1
    struct.pack_into("<III", head, 32, memory, passes, lanes)
    head[44:60] = salt
    head[60:132] = slot
    head[204:228] = nonce
    struct.pack_into("<QQ", head, 228, len(plain) + 16, 1)
    struct.pack_into("<Q", head, 260, fnv1a64(bytes(head[:260])))
    sealed = crypto_aead_xchacha20poly1305_ietf_encrypt(plain, bytes(head), nonce, data_key)
    with open(path, "wb") as out:
        out.write(bytes(head) + sealed)


def main(argv):
    if len(argv) == 4 and argv[1] == "read":
        read(argv[2], argv[3].encode())
    elif len(argv) == 7 and argv[1] == "write":
        write(argv[2], argv[3].encode(), int(argv[4]), int(argv[5]), int(argv[6]), sys.stdin.read().splitlines())
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
