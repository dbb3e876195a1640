"""Replays a plugin's signers.toml without wendle's code.

  signers_replay.py PLUGIN_ID SIGNERS_TOML

Checks each change's numbering, its link to the hash of the change before,
and its signature by the key named in `by`; a first change must add the key
that signs it. Prints one line per change, "{seq} {change} {key} {by}",
then "signers {key} {key} ...": who may sign after the replay, in order.
Exits with an exception on the first fault."""
import hashlib
import sys
import tomllib

from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey

plugin, path = sys.argv[1], sys.argv[2]
with open(path, "rb") as f:
    changes = tomllib.load(f).get("change", [])
prev = ""
signers = []
for number, change in enumerate(changes, start=1):
    assert change["seq"] == number, (number, change["seq"])
    assert change["prev"] == prev, number
    text = ("wendle signers 1\nplugin %s\nseq %d\n%s %s\nprev %s\n"
            % (plugin, change["seq"], change["change"], change["key"], change["prev"])).encode()
    Ed25519PublicKey.from_public_bytes(bytes.fromhex(change["by"])).verify(bytes.fromhex(change["sig"]), text)
    if number == 1:
        assert change["change"] == "add" and change["key"] == change["by"], "founding change"
        signers = [change["by"]]
    if change["by"] in signers:
        if change["change"] == "add" and change["key"] not in signers:
            signers.append(change["key"])
        elif change["change"] == "remove" and change["key"] in signers:
            signers.remove(change["key"])
    prev = hashlib.sha256(text).hexdigest()
    print(change["seq"], change["change"], change["key"], change["by"])
print("signers", *signers)
