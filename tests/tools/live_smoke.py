#!/usr/bin/env python3
"""Talks to the stand-in service's live socket with python3-websockets, none
of the client's code: two connections join one page; the first gets
"joined" and a frame with the page, sends a frame and a caret; the second
sees the frame relayed and the caret with who sent it; the first leaves and
the second hears "left".

  live_smoke.py PATH_TO_wendle_test_server
"""
import asyncio
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_smoke import HELLO_EDITS, Server, fail, failures  # noqa: E402

import websockets  # noqa: E402

CARET = {"t": str, "page": str, "device": str, "name": str, "color": str, "anchor": str, "head": str,
         "device_name": str, "mine": bool}


def frame(page, update):
    return bytes([len(page)]) + page.encode() + update


async def next_message(socket):
    return await asyncio.wait_for(socket.recv(), timeout=60)


async def live(s, vault, tokens):
    url = s.base.replace("http://", "ws://") + f"/vaults/{vault}/live"
    first = await websockets.connect(url, extra_headers={"Authorization": f"Bearer {tokens[0]}"})
    second = await websockets.connect(url, extra_headers={"Authorization": f"Bearer {tokens[1]}"})

    await first.send(json.dumps({"t": "join", "page": "p1", "version": ""}))
    joined = json.loads(await next_message(first))
    if joined.get("t") != "joined" or joined.get("page") != "p1" or not isinstance(joined.get("version"), str):
        fail(f"join answered {joined!r}")
    whole = await next_message(first)
    if not isinstance(whole, bytes) or whole[:3] != b"\x02p1" or len(whole) <= 3:
        fail(f"no frame with what the joiner lacks: {whole!r}")

    await second.send(json.dumps({"t": "join", "page": "p1", "version": joined["version"]}))
    if json.loads(await next_message(second)).get("t") != "joined":
        fail("the second connection isn't in the room")

    # Update bytes the service already holds merge to nothing new, and are
    # still relayed: the relay is what is checked here.
    await first.send(frame("p1", HELLO_EDITS))
    relayed = await next_message(second)
    if relayed != frame("p1", HELLO_EDITS):
        fail(f"the frame came through as {relayed!r}")

    await first.send(json.dumps({"t": "caret", "page": "p1", "anchor": "00", "head": "01"}))
    caret = json.loads(await next_message(second))
    if caret.get("t") != "caret" or caret.get("anchor") != "00" or caret.get("head") != "01":
        fail(f"the caret came through as {caret!r}")
    for key, kind in CARET.items():
        if not isinstance(caret.get(key), kind):
            fail(f"the caret's {key} is {caret.get(key)!r}")
    if caret.get("mine") is not True:
        fail("the same person's caret on another device isn't marked as theirs")

    await first.close()
    left = json.loads(await next_message(second))
    if left.get("t") != "left" or left.get("page") != "p1" or left.get("device") != caret.get("device"):
        fail(f"leaving was told as {left!r}")
    await second.close()


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as state:
        s = Server(program, state)
        try:
            device = {"id": "smoke-one", "name": "one"}
            session = s.json("POST", "/setup", {"code": s.code, "device": device, "name": "ann", "password": "pw"},
                             token=False)
            s.token = session["access"]
            other = s.json("POST", "/session", {"user": "ann", "password": "pw",
                                                "device": {"id": "smoke-two", "name": "two"}}, token=False)
            vault = next(v["id"] for v in s.json("GET", "/vaults") if v["name"] == "Smoke")
            s.json("PUT", f"/vaults/{vault}/nodes/p1", {"name": "plan.md", "kind": "page", "size": 0})
            s.json("POST", f"/vaults/{vault}/pages/p1", HELLO_EDITS, kind="application/octet-stream")
            asyncio.run(live(s, vault, [s.token, other["access"]]))
        finally:
            s.stop()
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("the live socket answered as it should")
    return 0


if __name__ == "__main__":
    sys.exit(main())
