"""The tests' local HTTPS server: python3 https_server.py CERT KEY ROUTES LOG.

Listens on 127.0.0.1, a port of the system's choosing, printed as the first
line. Every request reads ROUTES (JSON: path -> route) afresh and appends
"path<TAB>user agent" to LOG before it is answered. A route:
  status        the status code (default 200)
  body          a file whose bytes are the body (default empty)
  length        "auto" (the body's size), "none" (chunked) or a number
  location      a Location header (a redirect)
  head_delay_ms a pause before the response head
  pause_at      a body offset where the server pauses for pause_ms
  pause_ms
Unknown paths answer 404.
"""

import http.server
import json
import os
import ssl
import sys
import time

CERT, KEY, ROUTES, LOG = sys.argv[1:5]
PIECE = 256 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(LOG, "a", encoding="utf-8") as log:
            log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        with open(ROUTES, encoding="utf-8") as f:
            routes = json.load(f)
        route = routes.get(self.path)
        if route is None:
            route = {"status": 404}
        time.sleep(route.get("head_delay_ms", 0) / 1000.0)
        body = route.get("body")
        size = os.path.getsize(body) if body else 0
        length = route.get("length", "auto")
        self.send_response(route.get("status", 200))
        if "location" in route:
            self.send_header("Location", route["location"])
        if length == "none":
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(size if length == "auto" else length))
        self.end_headers()
        pause_at = route.get("pause_at")
        sent = 0
        try:
            with open(body, "rb") if body else open(os.devnull, "rb") as f:
                while True:
                    want = PIECE
                    if pause_at is not None and sent < pause_at:
                        want = min(want, pause_at - sent)
                    data = f.read(want)
                    if not data:
                        break
                    if length == "none":
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                    else:
                        self.wfile.write(data)
                    sent += len(data)
                    if pause_at is not None and sent == pause_at:
                        self.wfile.flush()
                        time.sleep(route.get("pause_ms", 0) / 1000.0)
                        pause_at = None
            if length == "none":
                self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True
        if length not in ("auto", "none"):
            self.close_connection = True


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
