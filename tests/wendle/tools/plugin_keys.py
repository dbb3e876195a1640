"""Checks what wendle's plugin commands wrote without wendle's code.

  plugin_keys.py KEYFILE [PACKAGE...]

Prints the public key the seed in KEYFILE gives and its fingerprint, then,
for each package, verifies that every file its PACKAGE list names has the
listed hash and size and that its author signature is the key's over the
signed text, printing "verified PACKAGE KEY" (an exception otherwise)."""
import hashlib
import sys
import tomllib
import zipfile

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey

seed = bytes.fromhex(open(sys.argv[1], encoding="ascii").read().strip())
public = Ed25519PrivateKey.from_private_bytes(seed).public_key().public_bytes(
    serialization.Encoding.Raw, serialization.PublicFormat.Raw)
print("public", public.hex())
digest = hashlib.sha256(public).hexdigest()[:16]
print("fingerprint", " ".join(digest[i:i + 4] for i in range(0, 16, 4)))

for package in sys.argv[2:]:
    archive = zipfile.ZipFile(package)
    listing = archive.read("PACKAGE")
    lines = listing.decode("utf-8").splitlines()
    for line in lines[3:]:
        sha, size, path = line.split(" ", 2)
        data = archive.read(path)
        assert hashlib.sha256(data).hexdigest() == sha and len(data) == int(size), path
    signature = tomllib.loads(archive.read("SIGNATURE").decode("utf-8"))["signature"][0]
    assert signature["role"] == "author"
    text = ("wendle package 2\nrole author\nlist " + hashlib.sha256(listing).hexdigest() + "\n").encode()
    Ed25519PublicKey.from_public_bytes(bytes.fromhex(signature["key"])).verify(bytes.fromhex(signature["sig"]), text)
    print("verified", package, signature["key"])
