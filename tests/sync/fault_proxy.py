#!/usr/bin/env python3
"""A proxy in front of a test's CardDAV server that spoils one request as networks, servers
and other clients do. Prints its port once it listens.

fault_proxy.py UPSTREAM_PORT KIND AT [COMMAND ...]

AT names the request: its number counting from 1, or METHOD:N, the Nth request of that method
("PUT:1"). KIND is what befalls it:
  500          answered with 500
  drop         the connection dropped before the server carries the request out
  drop-after   the connection dropped after the server carried it out
  silent       no answer at all
  run-before   COMMAND run first (another client changing the card), then the request forwarded
  endless      the server's multistatus, with responses after its own that never end
  huge-card    the server's multistatus, with a card of hundreds of MB after its own responses
  never-ends   the server's answer but for its last tag, then a blank now and then, for ever
"""
import http.client
import socket
import subprocess
import sys
import threading
import time
from collections import Counter
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

upstream_port = int(sys.argv[1])
kind = sys.argv[2]
at_method, _, at_number = sys.argv[3].rpartition(':')
at_number = int(at_number)
command = sys.argv[4:]
counts = Counter()
lock = threading.Lock()

# Enough that no bound of a client's could be above it: a client that reads on past it has none.
FLOOD_BYTES = 1 << 30


def is_spoiled(method):
    with lock:
        counts[''] += 1
        counts[method] += 1
        return counts[at_method] == at_number and (not at_method or at_method == method)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def forward(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length) if length else None
        spoiled = is_spoiled(self.command)
        if spoiled and kind == "500":
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if spoiled and kind == "drop":
            self.drop()
            return
        if spoiled and kind == "silent":
            time.sleep(30)
            self.close_connection = True
            return
        if spoiled and kind == "run-before":
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        upstream = http.client.HTTPConnection("127.0.0.1", upstream_port, timeout=30)
        # Plain bodies, which a flood can add to.
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection", "accept-encoding")}
        upstream.request(self.command, self.path, body=body, headers=headers)
        response = upstream.getresponse()
        data = response.read()
        upstream.close()
        if spoiled and kind == "drop-after":
            self.drop()
            return
        self.send_response(response.status, response.reason)
        for k, v in response.getheaders():
            if k.lower() not in ("content-length", "connection", "transfer-encoding", "server", "date"):
                self.send_header(k, v)
        if spoiled and kind in ("endless", "huge-card", "never-ends"):
            self.flood(data)
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def drop(self):
        self.connection.shutdown(socket.SHUT_RDWR)
        self.close_connection = True

    def chunk(self, data):
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))

    def flood(self, data):
        """The server's own answer with more after its last response, until the client stops
        reading (or FLOOD_BYTES, so that the proxy ends whatever the client does)."""
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.close_connection = True
        end = data.rindex(b"</")
        try:
            self.chunk(data[:end])
            sent = 0
            if kind == "endless":
                while sent < FLOOD_BYTES:
                    piece = b"".join(b'<response xmlns="DAV:"><href>/flood/%d.vcf</href><propstat><prop>'
                                     b'<getetag>"%d"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat>'
                                     b'</response>' % (n, n) for n in range(sent, sent + 1000))
                    self.chunk(piece)
                    sent += len(piece)
            elif kind == "huge-card":
                self.chunk(b'<response xmlns="DAV:"><href>%shuge.vcf</href><propstat><prop><getetag>"h"</getetag>'
                           b'<address-data xmlns="urn:ietf:params:xml:ns:carddav">BEGIN:VCARD\r\nVERSION:3.0\r\n'
                           b'FN:Huge\r\nNOTE:' % self.path.encode())
                piece = b"x" * (1 << 20)
                for _ in range(300):
                    self.chunk(piece)
                self.chunk(b"\r\nEND:VCARD\r\n</address-data></prop><status>HTTP/1.1 200 OK</status></propstat>"
                           b"</response>" + data[end:])
                self.wfile.write(b"0\r\n\r\n")
            else:
                while sent < FLOOD_BYTES:
                    self.chunk(b" ")
                    sent += 1
                    time.sleep(0.1)
        except OSError:
            pass  # the client stopped reading

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_OPTIONS = do_MKCOL = forward


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
