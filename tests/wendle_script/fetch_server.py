#!/usr/bin/env python3
"""Web servers on 127.0.0.1 for the guarded-fetch tests: two plain ones and
one https one whose certificate (made here with openssl) the tests trust.
Prints "{plain} {other plain} {https} {certificate}", then answers until its
standard input closes. /counts tells how many connections were accepted,
requests answered (itself not counted) and token requests made."""
import http.server
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib
import struct

COUNTS = {"connections": 0, "requests": 0, "tokens": 0}
SEEN = {}
# Split, so that no traceback quoting a line shows it whole.
SECRET = b"SECRET-" + b"TOKEN-1"
LOCK = threading.Lock()
NAMES = ["localhost", "hub.example", "api.example", "pics.example", "other.example", "i.ytimg.com", "accounts.example.com",
         "api.example.com"]


def still_picture(width=320, height=180):
    """A PNG of diagonal bands, standing in for a video's still picture."""
    rows = b"".join(
        b"\x00" + b"".join(bytes((40 + (x + y) % 160, 90, 200 - (x + y) % 120)) for x in range(width))
        for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body=b"", kind="text/plain", headers=(), length=True):
        self.send_response(status)
        if kind:
            self.send_header("Content-Type", kind)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            if self.command != "HEAD":
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def raw_location(self, status, location):
        # http.server writes header values as latin-1; this one must carry a
        # byte above 126 as it is.
        self.send_response_only(status)
        self._headers_buffer.append(b"Location: " + location + b"\r\n")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def answer(self):
        parsed = urllib.parse.urlsplit(self.path)
        path = parsed.path
        query = dict(urllib.parse.parse_qsl(parsed.query))
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if path != "/counts":
            with LOCK:
                COUNTS["requests"] += 1
        if path == "/echo":
            seen = {
                "method": self.command,
                "path": self.path,
                "headers": [[k.lower(), v] for k, v in self.headers.items()],
                "body": body.decode("utf-8", "replace"),
            }
            self.send(200, json.dumps(seen).encode(), kind="application/json")
        elif path == "/to":
            status = int(query.get("status", "302"))
            if "raw" in query:
                self.raw_location(status, b"/echo\xe9")
            elif "loc" in query:
                self.send(status, headers=[("Location", query["loc"])])
            else:
                self.send(status)
        elif path.startswith("/chain/"):
            left = int(path.rsplit("/", 1)[1])
            if left == 0:
                self.send(200, b"end")
            else:
                self.send(302, headers=[("Location", f"/chain/{left - 1}")])
        elif path == "/big":
            n = int(query["n"])
            self.send(200, b"x" * n, length=query.get("length") != "0")
        elif path == "/stall":
            time.sleep(float(query.get("s", "5")))
            self.send(200, b"late")
        elif path == "/cookies":
            self.send_response_only(200)
            self._headers_buffer.append(b"Set-Cookie: a\r\nSet-Cookie: b\r\nX-Odd: caf\xe9\r\nX-Kept: yes\r\n")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
        elif path == "/bytes":
            self.send(200, bytes.fromhex(query["hex"]), kind="application/octet-stream")
        elif path.startswith("/status/"):
            self.send(int(path.rsplit("/", 1)[1]), b"status body")
        elif path.startswith("/token/"):
            self.token(path.rsplit("/", 1)[1], body, query)
        elif path == "/authorize":
            # A browser's sign-in page that lets the user straight through.
            back = urllib.parse.urlencode({"code": "the-code", "state": query.get("state", "")})
            self.send(302, headers=[("Location", query.get("redirect_uri", "/") + "?" + back)])
        elif path == "/bearer":
            # Whether the request carried the token the sign-in handed out,
            # kept for /seen without the token itself.
            with LOCK:
                SEEN["bearer"] = self.headers.get("Authorization") == "Bearer " + SECRET.decode()
            self.send(200, b"bearer seen")
        elif path == "/saved":
            # A reading list of three pages, given only for the token the
            # sign-in handed out.
            if self.headers.get("Authorization") == "Bearer " + SECRET.decode():
                self.send(200, b'{"items":[{"title":"One"},{"title":"Two"},{"title":"Three"}]}',
                          kind="application/json")
            else:
                self.send(401, b"sign in first")
        elif path == "/seen":
            with LOCK:
                self.send(200, json.dumps(SEEN).encode(), kind="application/json")
        elif path == "/counts":
            with LOCK:
                self.send(200, json.dumps(COUNTS).encode(), kind="application/json")
        elif path == "/page":
            self.send(200, b"<html><head><title>Kettle notes</title></head></html>", kind="text/html")
        elif path == "/picture":
            self.send(200, b"P" * int(query.get("n", "16")), kind="image/png")
        elif path.startswith("/vi/"):
            self.send(200, still_picture(), kind="image/png")
        elif path == "/304":
            self.send(304, length=False)
        else:
            self.send(404)

    def token(self, mode, body, query):
        with LOCK:
            COUNTS["tokens"] += 1
        fields = dict(urllib.parse.parse_qsl(body.decode()))
        if mode == "json":
            self.send(200, b'{"access_token":"t","token_type":"bearer","expires_in":3600}', kind="application/json")
        elif mode == "form":
            self.send(200, b"access_token=t&scope=repo&token_type=bearer", kind="application/x-www-form-urlencoded")
        elif mode == "empty":
            self.send(200, b"")
        elif mode == "error":
            self.send(400, b"error=invalid_grant&error_description=Bad%20code")
        elif mode == "refused":
            self.send(400, b'{"access_token":"t"}', kind="application/json")
        elif mode == "echo":
            seen = {"method": self.command, "body": body.decode(),
                    "headers": [[k.lower(), v] for k, v in self.headers.items()]}
            self.send(200, json.dumps({"access_token": "t", "scope": json.dumps(seen)}).encode(),
                      kind="application/json")
        elif mode == "lifetime":
            self.send(200, b'{"access_token":"t","expires_in":' + query["v"].encode() + b"}", kind="application/json")
        elif mode == "refresh":
            # Slow enough that waiting threads pile up behind the first.
            time.sleep(0.2)
            ok = fields.get("refresh_token") == "SECRET-REFRESH-1" and fields.get("grant_type") == "refresh_token"
            if ok:
                self.send(200, b'{"access_token":"SECRET-TOKEN-2","expires_in":3600}', kind="application/json")
            else:
                self.send(400, b"error=invalid_grant")
        elif mode == "secret":
            # The sign-in's token request as it came, kept for /seen.
            with LOCK:
                SEEN["token"] = {"body": body.decode(), "type": self.headers.get("Content-Type")}
            self.send(200, b'{"access_token":"' + SECRET + b'","token_type":"bearer","scope":"repo"' +
                      (b',"expires_in":3600}' if query.get("lifetime") else b"}"), kind="application/json")
        elif mode == "huge":
            self.send(200, b'{"access_token":"' + SECRET + b'","pad":"' + b"x" * (11 * 1024 * 1024) + b'"}',
                      kind="application/json")
        elif mode == "down":
            self.send(503, b"error=temporarily_unavailable")
        else:
            self.send(404)

    do_GET = do_POST = do_PUT = do_HEAD = do_PATCH = do_DELETE = do_OPTIONS = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def process_request(self, request, address):
        with LOCK:
            COUNTS["connections"] += 1
        super().process_request(request, address)


def certificate(folder):
    key = os.path.join(folder, "key.pem")
    cert = os.path.join(folder, "cert.pem")
    names = ",".join([f"DNS:{n}" for n in NAMES] + ["IP:127.0.0.1"])
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
         "-subj", "/CN=wendle test", "-addext", f"subjectAltName={names}", "-addext", "basicConstraints=critical,CA:TRUE"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert


def main():
    folder = tempfile.mkdtemp(prefix="wendle-fetch-")
    key, cert = certificate(folder)
    plain = Server(("127.0.0.1", 0), Handler)
    other = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, other, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(plain.server_address[1], other.server_address[1], secure.server_address[1], cert, flush=True)
    sys.stdin.read()
    for server in (plain, other, secure):
        server.shutdown()
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))
    os.rmdir(folder)


if __name__ == "__main__":
    main()
