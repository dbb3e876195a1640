#!/usr/bin/env python3
"""A web server on 127.0.0.1 for the page-title tests: prints its port, then
answers a fixed set of paths until its standard input closes."""
import http.server
import sys
import threading

KIB = 1024
PAD = b"<!-- " + b"x" * (600 * KIB) + b" -->"


class Pages(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, status, body=b"", kind="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        if kind:
            self.send_header("Content-Type", kind)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        path = self.path
        if path == "/title":
            accept = self.headers.get("Accept", "")
            self.send(200, f"<html><head><title>Kettle, accepting {accept}</title></head></html>".encode())
        elif path == "/untitled":
            self.send(200, b"<html><body>nothing to name it by</body></html>")
        elif path == "/missing":
            self.send(404, b"<html><head><title>Not here</title></head></html>")
        elif path == "/plain":
            self.send(200, b"<title>Text</title>", kind="text/plain")
        elif path == "/untyped":
            self.send(200, b"<title>Untyped</title>", kind=None)
        elif path == "/big-early":
            self.send(200, b"<html><head><title>Early</title>" + PAD + b"</head></html>")
        elif path == "/big-late":
            self.send(200, b"<html><head>" + PAD + b"<title>Late</title></head></html>")
        elif path == "/latin1":
            self.send(200, b"<title>Caf\xe9</title>")
        elif path == "/hop":
            self.send(302, headers=[("Location", "/title")])
        elif path.startswith("/hops/"):
            left = int(path.rsplit("/", 1)[1])
            target = "/title" if left == 0 else f"/hops/{left - 1}"
            self.send(301, headers=[("Location", target)])
        elif path == "/inside":
            self.send(302, headers=[("Location", "http://10.0.0.1/")])
        elif path == "/moved-nowhere":
            self.send(302)
        else:
            self.send(404)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
