#!/usr/bin/env python3
"""A loopback relay in front of the test server, which a check can cut for
the one client that goes through it while the others stay connected.

  relay.py SERVER-PORT

Prints "relaying on PORT" once it listens. SIGUSR1 cuts: every connection
through it is closed and new ones are closed as they come, as a network
that went away; SIGUSR2 lets them through again. Ends on SIGTERM.
"""
import asyncio
import signal
import sys

server_port = int(sys.argv[1])
cut = False
open_pairs = set()


async def pipe(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def serve(client_reader, client_writer):
    if cut:
        client_writer.transport.abort()
        return
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", server_port)
    except OSError:
        client_writer.transport.abort()
        return
    pair = (client_writer, server_writer)
    open_pairs.add(pair)
    try:
        await asyncio.gather(pipe(client_reader, server_writer), pipe(server_reader, client_writer))
    finally:
        open_pairs.discard(pair)


def cut_now():
    global cut
    cut = True
    for client, server in list(open_pairs):
        client.transport.abort()
        server.transport.abort()


def let_through():
    global cut
    cut = False


async def main():
    loop = asyncio.get_running_loop()
    loop.add_signal_handler(signal.SIGUSR1, cut_now)
    loop.add_signal_handler(signal.SIGUSR2, let_through)
    stop = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, stop.set_result, None)
    relay = await asyncio.start_server(serve, "127.0.0.1", 0)
    print(f"relaying on {relay.sockets[0].getsockname()[1]}", flush=True)
    async with relay:
        await stop


asyncio.run(main())
