"""Holds our package code to a second Ed25519 (python3-cryptography, on
OpenSSL) and a second zip writer (zipfile): packages made here, with no code
of ours, must read as they were made; signatures cross both ways; a signer
log we write must read through tomllib and verify here link by link.

Usage: package_oracle.py PACKAGE_DUMP SCRATCH_FOLDER"""

import hashlib
import io
import os
import random
import subprocess
import sys
import tomllib
import warnings
import zipfile

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

DUMP = sys.argv[1]
SCRATCH = sys.argv[2]
FAULTS = []

MANIFEST = (b'id = "acme.tools"\nname = "Acme Tools"\nversion = "1.4.0"\nauthor = "Acme"\n'
            b'license = "MIT"\nmain = "main.rn"\n')
MAIN = b'pub fn load() {\n    log::info("loaded");\n}\n'


def dump(*args):
    return subprocess.run([DUMP, *args], check=True, capture_output=True, text=True).stdout


def public_hex(key):
    return key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex()


def key_of(seed_hex):
    return Ed25519PrivateKey.from_private_bytes(bytes.fromhex(seed_hex))


def listing_of(files, plugin='acme.tools', version='1.4.0'):
    text = f'wendle-package 1\nid {plugin}\nversion {version}\n'
    for path in sorted(files, key=lambda p: p.encode()):
        data = files[path]
        text += f'{hashlib.sha256(data).hexdigest()} {len(data)} {path}\n'
    return text.encode()


def signature_file(listing, key, written_key=None):
    signed = b'wendle package 2\nrole author\nlist ' + hashlib.sha256(listing).hexdigest().encode() + b'\n'
    return (f'format = "wendle-signature 2"\n\n[[signature]]\nrole = "author"\n'
            f'key = "{written_key or public_hex(key)}"\nsig = "{key.sign(signed).hex()}"\n').encode()


def change_text(plugin, change):
    return (f'wendle signers 1\nplugin {plugin}\nseq {change["seq"]}\n{change["change"]} {change["key"]}\n'
            f'prev {change["prev"]}\n').encode()


def signer_log(plugin, steps):
    """A signers.toml of (kind, key, signing key) steps, made here."""
    out = '# made by the oracle\n'
    prev = ''
    for seq, (kind, key, signing) in enumerate(steps, start=1):
        change = {'seq': seq, 'change': kind, 'key': key, 'by': public_hex(signing), 'prev': prev}
        change['sig'] = signing.sign(change_text(plugin, change)).hex()
        out += (f'\n[[change]]\nseq = {seq}\nchange = "{kind}"\nkey = "{key}"\nby = "{change["by"]}"\n'
                f'prev = "{prev}"\nsig = "{change["sig"]}"\n')
        prev = hashlib.sha256(change_text(plugin, change)).hexdigest()
    return out.encode()


def write_zip(name, entries):
    """entries: (name, bytes) or (name, bytes, unix mode)."""
    path = os.path.join(SCRATCH, name)
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')  # zipfile warns of a duplicate name, which is the point
        with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as archive:
            for entry in entries:
                info = zipfile.ZipInfo(entry[0], date_time=(1980, 1, 1, 0, 0, 0))
                info.create_system = 3
                info.external_attr = (entry[2] if len(entry) > 2 else 0o100644) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, entry[1])
    return path


def package(name, files, signature=None, listing=None, extra=()):
    listing = listing if listing is not None else listing_of(files)
    entries = [('PACKAGE', listing)]
    if signature is not None:
        entries.append(('SIGNATURE', signature))
    entries += [(path, files[path]) for path in sorted(files)]
    entries += list(extra)
    return write_zip(name, entries)


def expect(name, got, want):
    if got != want:
        FAULTS.append(f'{name}: ours gives {got!r}, expected {want!r}')


def fixtures():
    author = key_of('a1' * 32)
    heir = key_of('b2' * 32)
    files = {'plugin.toml': MANIFEST, 'main.rn': MAIN, 'icons/logo.svg': b'<svg/>', 'docs/read me.md': b'# hi\n'}

    listing = listing_of(files)
    expect('validly signed', dump('read', package('signed.wendle-plugin', files, signature_file(listing, author))),
           f'signer {public_hex(author)}\n')

    # The key exactly as written, capitals and all: keys compare as texts.
    upper = public_hex(author).upper()
    expect('key as written', dump('read', package('upper.wendle-plugin', files,
                                                  signature_file(listing, author, written_key=upper))),
           f'signer {upper}\n')

    with_log = dict(files)
    with_log['signers.toml'] = signer_log('acme.tools', [('add', public_hex(author), author),
                                                         ('add', public_hex(heir), author)])
    log_listing = listing_of(with_log)
    expect('signed by a key its log hands over to',
           dump('read', package('log.wendle-plugin', with_log, signature_file(log_listing, heir))),
           f'signer {public_hex(heir)}\nlog 2\n')
    other_plugin = dict(files)
    other_plugin['signers.toml'] = signer_log('acme.other', [('add', public_hex(author), author)])
    expect('a log made for another plugin',
           dump('read', package('other-log.wendle-plugin', other_plugin,
                                signature_file(listing_of(other_plugin), author))),
           'problem signers.toml, change 1: its signature doesn\'t match it (changed, or made for another plugin)\n')

    expect('unsigned', dump('read', package('unsigned.wendle-plugin', files)), 'unsigned\n')

    older = b'ed25519 ' + public_hex(author).encode() + b'\r\n' + author.sign(listing).hex().encode() + b'\r\n'
    expect('the older signature form', dump('read', package('older.wendle-plugin', files, older)),
           f'signer {public_hex(author)}\n')

    changed = dict(files)
    changed['main.rn'] = MAIN.replace(b'loaded', b'hacked')
    expect('changed after signing',
           dump('read', package('changed.wendle-plugin', changed, signature_file(listing, author), listing)),
           'problem \u201cmain.rn\u201d isn\'t what its list says: it was changed after it was packed\n')

    expect('a listing changed under its signature',
           dump('read', package('relisted.wendle-plugin', changed, signature_file(listing, author), listing_of(changed))),
           'problem its signature doesn\'t match what\'s in it: it was changed after it was signed\n')

    expect('a name given twice',
           dump('read', package('twice.wendle-plugin', files, extra=[('main.rn', b'pub fn load() { evil() }\n')])),
           'problem \u201cmain.rn\u201d is in it twice\n')

    expect('a link and a program',
           dump('read', package('link.wendle-plugin', files, extra=[('home', b'/home', 0o120777),
                                                                  ('run.exe', b'MZ')])),
           'problem \u201chome\u201d is a link; a package holds only files\n'
           'problem \u201crun.exe\u201d is native code or something that runs; plugins never run those\n')

    escape = write_zip('escape.wendle-plugin', [('PACKAGE', listing), ('../../escaped.rn', b'x')])
    expect('a path out of its folder', dump('read', escape),
           'problem \u201c../../escaped.rn\u201d isn\'t a path inside the plugin\'s folder\n')


def signatures():
    rng = random.Random(184)
    for n in range(40):
        seed = bytes(rng.randrange(256) for _ in range(32))
        message = bytes(rng.randrange(256) for _ in range(rng.randrange(200)))
        key = key_of(seed.hex())
        public, ours = dump('sign', seed.hex(), message.hex()).split()
        expect(f'public key {n}', public, public_hex(key))
        expect(f'signature {n}', ours, key.sign(message).hex())
        try:
            Ed25519PublicKey.from_public_bytes(bytes.fromhex(public)).verify(bytes.fromhex(ours), message)
        except InvalidSignature:
            FAULTS.append(f'signature {n}: ours doesn\'t verify under OpenSSL')
        theirs = key.sign(message)
        expect(f'verify {n}', dump('verify', public_hex(key), message.hex(), theirs.hex()), 'yes\n')
        flipped = bytearray(theirs)
        flipped[rng.randrange(64)] ^= 1 << rng.randrange(8)
        expect(f'verify flipped {n}', dump('verify', public_hex(key), message.hex(), flipped.hex()), 'no\n')


def log_file():
    first, second = 'c3' * 32, 'd4' * 32
    text = dump('log', 'acme.tools', first, second)
    lines = text.splitlines()
    expect('log header', lines[:4], [
        "# Who may sign this plugin's updates. Each change is signed by a key that could",
        "# sign them when it was made; wendle plugin signers makes them. It's packed",
        '# with the plugin: keep it with its source.',
        ''])
    document = tomllib.loads(text)
    changes = document.get('change', [])
    expect('log length', len(changes), 3)
    keys = [public_hex(key_of(first)), public_hex(key_of(second))]
    expect('log changes', [(c['change'], c['key'], c['by']) for c in changes],
           [('add', keys[0], keys[0]), ('add', keys[1], keys[0]), ('remove', keys[0], keys[1])])
    prev = ''
    for i, change in enumerate(changes, start=1):
        expect(f'change {i} keys', list(change), ['seq', 'change', 'key', 'by', 'prev', 'sig'])
        expect(f'change {i} seq', change['seq'], i)
        expect(f'change {i} prev', change['prev'], prev)
        text = change_text('acme.tools', change)
        try:
            Ed25519PublicKey.from_public_bytes(bytes.fromhex(change['by'])).verify(bytes.fromhex(change['sig']), text)
        except InvalidSignature:
            FAULTS.append(f'change {i}: its signature doesn\'t verify under OpenSSL')
        prev = hashlib.sha256(text).hexdigest()


def packed_by_us():
    """Our packer's archives, read with zipfile and Info-ZIP's unzip."""
    folder = os.path.join(SCRATCH, 'acme.tools')
    for path, data in {'plugin.toml': MANIFEST, 'main.rn': MAIN, 'b.rn': b'b', 'a/c.rn': b'c',
                       'docs/read me.md': b'# hi\n', '.git/config': b'x', 'old-1.0.0.wendle-plugin': b'x'}.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), 'wb') as out:
            out.write(data)
    seed = 'e5' * 32
    key = key_of(seed)
    outputs = []
    for zone in ('UTC', 'Pacific/Kiritimati'):
        out = os.path.join(SCRATCH, f'packed-{zone.replace("/", "-")}.wendle-plugin')
        environment = dict(os.environ, TZ=zone)
        name = subprocess.run([DUMP, 'pack', folder, out, seed], check=True, capture_output=True, text=True,
                              env=environment).stdout
        expect(f'packed name ({zone})', name, 'name acme.tools-1.4.0.wendle-plugin\n')
        with open(out, 'rb') as packed:
            outputs.append(packed.read())
        listing = unzip_listing(out, zone)
        for line in listing:
            expect(f'unzip mode and time ({zone})', line.split()[0], '-rw-r--r--')
            expect(f'unzip time ({zone})', line.split()[-3:-1], ['80-Jan-01', '00:00'])
            expect(f'unzip method ({zone})', line.split()[5], 'defN')
    expect('packing twice gives the same bytes', outputs[0] == outputs[1], True)

    with zipfile.ZipFile(io.BytesIO(outputs[0])) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        expect('packed entries', names, ['PACKAGE', 'SIGNATURE', 'a/c.rn', 'b.rn', 'docs/read me.md', 'main.rn',
                                         'plugin.toml'])
        for info in infos:
            expect(f'{info.filename} deflated', info.compress_type, zipfile.ZIP_DEFLATED)
            expect(f'{info.filename} mode', info.external_attr >> 16, 0o100644)
            expect(f'{info.filename} made on unix', info.create_system, 3)
            expect(f'{info.filename} time', info.date_time, (1980, 1, 1, 0, 0, 0))
        listing = archive.read('PACKAGE')
        files = {name: archive.read(name) for name in names[2:]}
        expect('packed listing', listing, listing_of(files))
        signature = tomllib.loads(archive.read('SIGNATURE').decode())
        expect('signature format', signature['format'], 'wendle-signature 2')
        entry = signature['signature'][0]
        expect('signature entry', list(entry), ['role', 'key', 'sig'])
        expect('signature key', entry['key'], public_hex(key))
        signed = b'wendle package 2\nrole author\nlist ' + hashlib.sha256(listing).hexdigest().encode() + b'\n'
        try:
            Ed25519PublicKey.from_public_bytes(bytes.fromhex(entry['key'])).verify(bytes.fromhex(entry['sig']), signed)
        except InvalidSignature:
            FAULTS.append('the packed author signature doesn\'t verify under OpenSSL')
    expect('our package reads back', dump('read', os.path.join(SCRATCH, 'packed-UTC.wendle-plugin')),
           f'signer {public_hex(key)}\n')


def unzip_listing(path, zone):
    """unzip -Z's lines of the entries: mode, version, system, size, kind, method, date, time, name."""
    out = subprocess.run(['unzip', '-Z', '-s', path], check=True, capture_output=True, text=True,
                         env=dict(os.environ, TZ=zone)).stdout
    lines = [line for line in out.splitlines() if line.startswith('-')]
    if len(lines) != 7:
        FAULTS.append(f'unzip -Z lists {len(lines)} entries: {out}')
    return [' '.join(line.split()[:8]) + ' ' + line.split()[-1] for line in lines]


def main():
    os.makedirs(SCRATCH, exist_ok=True)
    fixtures()
    signatures()
    log_file()
    packed_by_us()
    for fault in FAULTS[:20]:
        print(fault)
    sys.exit(1 if FAULTS else 0)


main()
