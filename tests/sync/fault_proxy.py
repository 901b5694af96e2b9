#!/usr/bin/env python3
"""A proxy in front of a test's CardDAV server that fails one request as networks and
servers fail: answers it with 500, drops the connection before or after the server
carried it out, or stays silent. Prints its port once it listens.

fault_proxy.py UPSTREAM_PORT KIND N   (KIND: 500, drop, drop-after, silent; N counts from 1)
"""
import http.client
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

upstream_port = int(sys.argv[1])
kind = sys.argv[2]
fault_at = int(sys.argv[3])
count = 0
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def forward(self):
        global count
        with lock:
            count += 1
            number = count
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length) if length else None
        failing = number == fault_at
        if failing and kind == "500":
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if failing and kind == "drop":
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if failing and kind == "silent":
            time.sleep(30)
            self.close_connection = True
            return
        upstream = http.client.HTTPConnection("127.0.0.1", upstream_port, timeout=30)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
        upstream.request(self.command, self.path, body=body, headers=headers)
        response = upstream.getresponse()
        data = response.read()
        upstream.close()
        if failing and kind == "drop-after":
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        self.send_response(response.status, response.reason)
        for k, v in response.getheaders():
            if k.lower() not in ("content-length", "connection", "transfer-encoding", "server", "date"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_OPTIONS = do_MKCOL = forward


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
