#!/usr/bin/env python3
"""Stands between the client and the game server and drops every picture download.

    cut_pictures_proxy.py PORT_FILE SERVER_BASE

Listens on a free loopback port (written to PORT_FILE once it listens) and forwards each request
to SERVER_BASE (http://127.0.0.1:N) as it came, except those for question pictures
("question/image", "imgs/questions/"), whose connection it closes without an answer: the
failure at the network level that a picture meets when the school's link drops.
"""
import http.server
import sys
import urllib.error
import urllib.request

CUT = ("question/image", "imgs/questions/")


class Proxy(http.server.BaseHTTPRequestHandler):
    def forward(self):
        if any(part in self.path for part in CUT):
            self.close_connection = True
            return  # no status line at all: the client sees the connection end
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        request = urllib.request.Request(self.server.base + self.path, data=body,
                                         method=self.command)
        for name in ("Authorization", "Content-Type"):
            if self.headers.get(name) is not None:
                request.add_header(name, self.headers[name])
        try:
            with urllib.request.urlopen(request, timeout=20) as reply:
                status, headers, data = reply.status, reply.headers, reply.read()
        except urllib.error.HTTPError as error:
            status, headers, data = error.code, error.headers, error.read()
        self.send_response(status)
        self.send_header("Content-Type", headers.get("Content-Type", "application/json"))
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_DELETE = forward

    def log_message(self, *args):
        pass


def main():
    port_file, base = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
    server.base = base.rstrip("/")
    with open(port_file, "w") as out:
        out.write(str(server.server_address[1]))
    server.serve_forever()


if __name__ == "__main__":
    main()
