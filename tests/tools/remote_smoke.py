#!/usr/bin/env python3
"""Talks to the stand-in remote vault service with curl alone, none of the
client's code: sets the server up, makes a folder, posts page edits, puts a
file and writes its node, holds a change-feed poll while another connection
writes, deletes, and checks every answer's keys and types against what the
client reads.

  remote_smoke.py PATH_TO_wendle_test_server
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# "Hello from the smoke test\n" as a page's update bytes, made once by the
# page code; the service must take them as they are.
HELLO_EDITS = bytes.fromhex(
    "76657861000000000000000000000000220bd64e000456001a001a011001ebd6"
    "0a1ccbedd2060101000000000005010000010006010401020000050474657874"
    "000e010402010002010002010502011a001b1a48656c6c6f2066726f6d207468"
    "6520736d6f6b6520746573740a")

TEXT, U64, BOOL, LIST = "text", "u64", "bool", "list"
# Each answer type: key -> (type, required).
INFO = {"name": (TEXT, True), "auth": (LIST, True), "fields": (dict, False)}
SESSION = {"access": (TEXT, True), "expires_in": (U64, False), "refresh": (TEXT, False)}
PERSON = {"id": (TEXT, True), "name": (TEXT, True), "color": (TEXT, True)}
VAULT = {"id": (TEXT, True), "name": (TEXT, True), "role": (TEXT, True), "pages": (U64, False),
         "about": (TEXT, False)}
NODE = {"id": (TEXT, True), "parent": (TEXT, False), "name": (TEXT, True), "kind": (TEXT, True),
        "hash": (TEXT, False), "size": (U64, False), "modified": (U64, False), "deleted": (BOOL, False),
        "width": (U64, False), "height": (U64, False), "seq": (U64, False), "created_by": (TEXT, False),
        "created": (U64, False), "changed_by": (TEXT, False)}
WRITTEN = {"seq": (U64, True), "node": (NODE, True)}
CHANGES = {"seq": (U64, True), "nodes": ([NODE], True), "whole": (BOOL, False), "role": (TEXT, True)}
PROBLEM = {"error": (TEXT, True), "code": (TEXT, False)}
VERSION = {"n": (U64, True), "started": (U64, True), "ended": (U64, True), "author": (PERSON, True)}
ROLES = {"reader", "commenter", "editor", "admin"}
KINDS = {"folder", "page", "file"}

failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def check(value, shape, where):
    """The value has the shape's keys (required ones present, no others) and types."""
    if isinstance(shape, list):
        if not isinstance(value, list):
            return fail(f"{where}: not a list")
        for i, item in enumerate(value):
            check(item, shape[0], f"{where}[{i}]")
        return
    if isinstance(shape, dict):
        if not isinstance(value, dict):
            return fail(f"{where}: not an object")
        for key in value:
            if key not in shape:
                fail(f"{where}: key {key!r} isn't one the client knows")
        for key, (kind, required) in shape.items():
            if key not in value:
                if required:
                    fail(f"{where}: {key!r} is missing")
                continue
            check(value[key], kind, f"{where}.{key}")
        return
    if shape is dict:
        ok = isinstance(value, dict)
    elif shape == TEXT:
        ok = isinstance(value, str)
    elif shape == U64:
        ok = isinstance(value, int) and not isinstance(value, bool) and 0 <= value < 2**64
    elif shape == BOOL:
        ok = isinstance(value, bool)
    elif shape == LIST:
        ok = isinstance(value, list) and all(isinstance(v, str) for v in value)
    else:
        ok = False
    if not ok:
        fail(f"{where}: {value!r} isn't {shape}")
    if where.endswith(".role") and value not in ROLES:
        fail(f"{where}: {value!r} isn't a role")
    if where.endswith(".kind") and value not in KINDS:
        fail(f"{where}: {value!r} isn't a kind")


class Server:
    def __init__(self, program, state):
        self.process = subprocess.Popen(
            [program, "--state", state, "--vault", "Smoke=editor", "--idle-minutes", "2"],
            stdout=subprocess.PIPE, text=True)
        listening = self.process.stdout.readline().strip()
        code = self.process.stdout.readline().strip()
        found = re.fullmatch(r"listening on (127\.0\.0\.1:\d+)", listening)
        if not found or not code.startswith("set-up code: "):
            raise SystemExit(f"the server said {listening!r}, {code!r}")
        self.base = f"http://{found.group(1)}/wendle/v1"
        self.code = code[len("set-up code: "):]
        self.token = None

    def curl(self, method, path, body=None, kind="application/json", token=True):
        """The status and body bytes of one request made by curl."""
        command = ["curl", "-sS", "--max-time", "60", "-X", method, "-o", "-", "-w", "\n%{http_code}",
                   self.base + path]
        if token and self.token:
            command += ["-H", f"Authorization: Bearer {self.token}"]
        if body is not None:
            command += ["-H", f"Content-Type: {kind}", "--data-binary", "@-"]
        data = body if isinstance(body, bytes) else (json.dumps(body).encode() if body is not None else None)
        done = subprocess.run(command, input=data, capture_output=True, check=True)
        out, _, status = done.stdout.rpartition(b"\n")
        return int(status), out

    def json(self, method, path, body=None, shape=None, status=200, **kw):
        got, out = self.curl(method, path, body, **kw)
        where = f"{method} {path}"
        if got != status:
            fail(f"{where}: status {got}, not {status}: {out[:200]!r}")
            return None
        value = json.loads(out)
        if shape is not None:
            check(value, shape, where)
        return value

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as state:
        server = Server(program, state)
        try:
            run(server)
        finally:
            server.stop()
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all answers read")
    return 0


def run(s):
    device = {"id": "smoke-device", "name": "smoke"}
    s.json("GET", "/info", shape=INFO, token=False)
    refused = s.json("POST", "/setup", {"code": "wrong", "device": device, "name": "ann", "password": "pw"},
                     shape=PROBLEM, status=403, token=False)
    session = s.json("POST", "/setup", {"code": s.code, "device": device, "name": "ann", "password": "pw"},
                     shape=SESSION, token=False)
    s.token = session["access"]
    s.json("GET", "/me", shape=PERSON)
    vaults = s.json("GET", "/vaults", shape=[VAULT])
    vault = next(v["id"] for v in vaults if v["name"] == "Smoke")
    v = f"/vaults/{vault}"

    s.json("PUT", f"{v}/nodes/f1", {"name": "Notes", "kind": "folder", "size": 0}, shape=WRITTEN)
    page = s.json("PUT", f"{v}/nodes/p1", {"parent": "f1", "name": "plan.md", "kind": "page", "size": 0},
                  shape=WRITTEN)
    posted = s.json("POST", f"{v}/pages/p1", HELLO_EDITS, kind="application/octet-stream", shape=WRITTEN)
    if posted and page and posted["seq"] <= page["seq"]:
        fail("a page post took no new seq")
    status, edits = s.curl("GET", f"{v}/pages/p1?since=")
    if status != 200 or not edits:
        fail(f"the page's edits: {status}, {len(edits)} bytes")
    s.json("GET", f"{v}/pages/p1/versions", shape=[VERSION])
    status, text = s.curl("GET", f"{v}/pages/p1/versions/1")
    if status != 200 or text != b"Hello from the smoke test\n":
        fail(f"version 1's text: {status}, {text!r}")

    picture = b"\x89PNG smoke bytes"
    digest = subprocess.run(["b3sum", "--no-names"], input=picture, capture_output=True, check=True)
    digest = digest.stdout.decode().strip()
    status, _ = s.curl("PUT", f"{v}/files/{digest}", picture, kind="application/octet-stream")
    if status != 200:
        fail(f"the file put: {status}")
    s.json("PUT", f"{v}/files/{'0' * 64}", picture, kind="application/octet-stream", shape=PROBLEM, status=422)
    picture_node = {"parent": "f1", "name": "pic.png", "kind": "file", "hash": digest, "size": len(picture),
                    "width": 2, "height": 3}
    written = s.json("PUT", f"{v}/nodes/x1", picture_node, shape=WRITTEN)

    # A poll held open answers when another connection writes.
    whole = s.json("GET", f"{v}/changes?since=0&wait=0", shape=CHANGES)
    if whole and not whole.get("whole"):
        fail("the feed from 0 isn't whole")
    since = whole["seq"] if whole else 0
    poll = subprocess.Popen(["curl", "-sS", "--max-time", "60", "-H", f"Authorization: Bearer {s.token}",
                             s.base + f"{v}/changes?since={since}&wait=30"], stdout=subprocess.PIPE)
    s.json("PUT", f"{v}/nodes/f2", {"name": "Later", "kind": "folder", "size": 0}, shape=WRITTEN)
    out, _ = poll.communicate(timeout=60)
    held = json.loads(out)
    check(held, CHANGES, "held poll")
    if [n["id"] for n in held.get("nodes", [])] != ["f2"]:
        fail(f"the held poll answered {held!r}")

    s.json("DELETE", f"{v}/nodes/f1", {"seen": {"f1": "folder"}}, shape=PROBLEM, status=409)
    if written:
        s.json("DELETE", f"{v}/nodes/x1", {"seen": {"x1": {"file": digest}}})
    after = s.json("GET", f"{v}/changes?since={since}&wait=0", shape=CHANGES)
    gone = [n for n in (after or {}).get("nodes", []) if n["id"] == "x1"]
    if not gone or not gone[0].get("deleted"):
        fail("the deleted file isn't in the feed as deleted")
    if refused and refused.get("error") is None:
        fail("a refusal has no error text")


if __name__ == "__main__":
    sys.exit(main())
