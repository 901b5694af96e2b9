#!/usr/bin/env python3
"""A proxy in front of a test's CardDAV server that tells the test when to kill its client
with SIGKILL, as a user's kill -9 or a power cut would stop it: before a chosen request of
the client's next run reaches the server; after the server carried it out, before the client
hears of it; or once the client got the answer (the test then waits some milliseconds, while
the client writes its files). Prints its port once it listens, then takes orders on stdin,
one a line:

  arm N WHEN   the next run: request N (from 1; 0 for none) is the one, WHEN one of before,
               unanswered, answered; the proxy prints "kill" at that moment and, unless
               WHEN is answered, holds the request until the test says "killed"
  killed       the client is dead: the held request's connection is cut
  count        prints how many requests came since arm

kill_proxy.py UPSTREAM_PORT
"""
import http.client
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

upstream_port = int(sys.argv[1])
lock = threading.Lock()
plan = {"at": 0, "when": "", "seen": 0}
dead = threading.Event()


def announce():
    print("kill", flush=True)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def cut(self):
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def forward(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length) if length else None
        with lock:
            plan["seen"] += 1
            when = plan["when"] if plan["seen"] == plan["at"] else ""
        if when == "before":
            announce()
            dead.wait(30)
            return self.cut()
        upstream = http.client.HTTPConnection("127.0.0.1", upstream_port, timeout=30)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
        upstream.request(self.command, self.path, body=body, headers=headers)
        answer = upstream.getresponse()
        data = answer.read()
        upstream.close()
        if when == "unanswered":
            announce()
            dead.wait(30)
            return self.cut()
        self.send_response(answer.status, answer.reason)
        for k, v in answer.getheaders():
            if k.lower() not in ("content-length", "connection", "transfer-encoding", "server", "date"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()
        if when == "answered":
            announce()

    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_OPTIONS = do_MKCOL = forward


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
for line in sys.stdin:
    order = line.split()
    if not order:
        continue
    if order[0] == "arm":
        with lock:
            dead.clear()
            plan.update(at=int(order[1]), when=order[2], seen=0)
    elif order[0] == "killed":
        dead.set()
    elif order[0] == "count":
        print(plan["seen"], flush=True)
