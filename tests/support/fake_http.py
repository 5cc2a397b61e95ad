#!/usr/bin/python3
"""A small HTTP server for tests, on a free port of 127.0.0.1.

Usage: fake_http.py ANSWERS LOG
It prints "PORT <n>" once it listens. Every request is appended to LOG as one
JSON line (method, path, headers, body in base64) before it is answered. The
answer comes from the JSON file ANSWERS, read again for every request:
{"default": ANSWER, "paths": {"/path": ANSWER}}, ANSWER being
{"status": 200, "body": "text", "delay": seconds}.
"""
import base64
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ANSWERS, LOG = sys.argv[1], sys.argv[2]
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        entry = {"method": self.command, "path": self.path,
                 "headers": {k.lower(): v for k, v in self.headers.items()},
                 "body": base64.b64encode(body).decode()}
        with lock, open(LOG, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")
        try:
            with open(ANSWERS, encoding="utf-8") as f:
                table = json.load(f)
        except (OSError, ValueError):
            table = {}
        answer = table.get("paths", {}).get(self.path.split("?")[0]) or table.get("default") or {}
        time.sleep(float(answer.get("delay", 0)))
        data = answer.get("body", "").encode("utf-8")
        try:
            self.send_response(int(answer.get("status", 200)))
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except OSError:
            pass  # the client gave up (a time-out)

    do_POST = handle_any
    do_GET = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT", server.server_address[1], flush=True)
server.serve_forever()
