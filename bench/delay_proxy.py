#!/usr/bin/env python3
"""A loopback TCP proxy that delays what passes through it, for benchmarks.

Every chunk of bytes read from either side is held for --delay-ms (10 ms by
default) before it is written to the other side, so a request and its answer
take one round trip of twice that (20 ms) more, as on a network between an
operator and a cluster in another region. The delay is a delay line, not a
bandwidth limit: chunks keep their order and the time between them.

  bench/delay_proxy.py --upstream 127.0.0.1:6443 [--listen 0] [--delay-ms 10]
                       [--count-file FILE]

It prints "listening 127.0.0.1:PORT" on standard output once it accepts
connections, and runs until SIGTERM or SIGINT. With --count-file it writes
there, after each connection it accepts, how many it has accepted so far
(one line, the number): each is one TCP and one TLS handshake of the client.
"""
import argparse
import asyncio
import os
import signal
import sys


# Tasks held here until they end: asyncio keeps only weak references, and a
# connection's task must outlive its closed end while the other drains.
running = set()


def keep(task):
    running.add(task)
    task.add_done_callback(running.discard)
    return task


async def forward(reader, writer, delay):
    """Copies reader to writer, each chunk `delay` seconds after it came."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not data:
                break
            writer.write(data)
            await writer.drain()
        if writer.can_write_eof():
            writer.write_eof()

    sender = keep(asyncio.create_task(send()))
    try:
        while True:
            data = await reader.read(1 << 16)
            queue.put_nowait((loop.time() + delay, data))
            if not data:
                break
    except (ConnectionError, OSError):
        queue.put_nowait((loop.time() + delay, b""))
    try:
        await sender
    except (ConnectionError, OSError):
        pass


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--upstream", required=True, help="HOST:PORT to forward to")
    parser.add_argument("--listen", type=int, default=0, help="loopback port to listen on (0: any free one)")
    parser.add_argument("--delay-ms", type=float, default=10.0, help="hold time of each chunk, each way")
    parser.add_argument("--count-file", help="where to keep the number of connections accepted")
    args = parser.parse_args()
    host, _, port = args.upstream.rpartition(":")
    delay = args.delay_ms / 1000.0
    accepted = 0

    async def serve(client_reader, client_writer):
        nonlocal accepted
        keep(asyncio.current_task())
        accepted += 1
        if args.count_file:
            with open(args.count_file, "w") as f:
                f.write(f"{accepted}\n")
        try:
            upstream_reader, upstream_writer = await asyncio.open_connection(host, int(port))
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(forward(client_reader, upstream_writer, delay),
                             forward(upstream_reader, client_writer, delay))
        for w in (client_writer, upstream_writer):
            w.close()

    server = await asyncio.start_server(serve, "127.0.0.1", args.listen)
    print(f"listening 127.0.0.1:{server.sockets[0].getsockname()[1]}", flush=True)
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        asyncio.get_running_loop().add_signal_handler(sig, stop.set)
    await stop.wait()
    # Connections may be mid-way: end at once rather than unwind each.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(130)
