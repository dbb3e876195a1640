#!/usr/bin/env python3
"""Packs a plugin folder the way a packer of another make would: a zip of its
files with PACKAGE (the list of their digests, for the id and version its
plugin.toml names) and, given a seed, SIGNATURE (an Ed25519 author signature
over the digest of that list).

  make_package.py OUT FOLDER [--seed HEX]

Prints the signing key's public half and fingerprint when it signs. Nothing of
wendle's own code is used, so its reader is held to an independent writer.
"""

import argparse
import hashlib
import os
import tomllib
import zipfile

import nacl.signing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("folder")
    parser.add_argument("--seed")
    args = parser.parse_args()

    files = {}
    for top, _, names in os.walk(args.folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, args.folder).replace(os.sep, "/")] = f.read()
    manifest = tomllib.loads(files["plugin.toml"].decode())

    listing = f"wendle-package 1\nid {manifest['id']}\nversion {manifest['version']}\n"
    for path in sorted(files):
        data = files[path]
        listing += f"{hashlib.sha256(data).hexdigest()} {len(data)} {path}\n"
    listing = listing.encode()

    with zipfile.ZipFile(args.out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("PACKAGE", listing)
        if args.seed:
            key = nacl.signing.SigningKey(bytes.fromhex(args.seed))
            signed = ("wendle package 2\nrole author\nlist " + hashlib.sha256(listing).hexdigest() + "\n").encode()
            public = key.verify_key.encode()
            archive.writestr(
                "SIGNATURE",
                'format = "wendle-signature 2"\n\n[[signature]]\nrole = "author"\n'
                f'key = "{public.hex()}"\nsig = "{key.sign(signed).signature.hex()}"\n',
            )
            digest = hashlib.sha256(public).hexdigest()
            print(public.hex())
            print(" ".join(digest[i : i + 4] for i in range(0, 16, 4)))
        for path in sorted(files):
            archive.writestr(path, files[path])


if __name__ == "__main__":
    main()
