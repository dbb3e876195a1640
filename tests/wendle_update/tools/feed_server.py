#!/usr/bin/env python3
"""A release feed for the update tests: HTTPS on 127.0.0.1 at a port of the
system's choosing (printed on the first line of stdout), serving the files
under --root byte for byte. Every request's path is appended to --log. A few
paths answer otherwise:

  /status/CODE        that status with a short body
  /hop/N/REST         N redirects in a row, then /REST
  /plain/REST         a redirect to the same server over plain http

Test-only: started by the tests, never installed."""
import argparse
import http.server
import os
import ssl
import sys
import threading

CHUNK = 1 << 20


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with self.server.log_lock, open(self.server.log, "a") as log:
            log.write(self.path + "\n")
        parts = self.path.lstrip("/").split("/")
        if parts[0] == "status" and len(parts) == 2:
            return self.answer(int(parts[1]), b"no\n")
        if parts[0] == "hop" and len(parts) >= 3:
            left = int(parts[1])
            rest = "/".join(parts[2:])
            target = f"/hop/{left - 1}/{rest}" if left > 1 else "/" + rest
            return self.redirect(target)
        if parts[0] == "plain":
            port = self.server.server_address[1]
            return self.redirect(f"http://127.0.0.1:{port}/" + "/".join(parts[1:]))
        root = os.path.realpath(self.server.root)
        path = os.path.realpath(os.path.join(root, self.path.lstrip("/")))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            return self.answer(404, b"not here\n")
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(path, "rb") as f:
            while True:
                piece = f.read(CHUNK)
                if not piece:
                    break
                try:
                    self.wfile.write(piece)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    return

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, target):
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.log = args.log
    server.log_lock = threading.Lock()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
