#!/usr/bin/python3
"""A REST server on 127.0.0.1 for the tests of the query engine's transfer.

Usage: rest_server.py REPLIES RECORD

REPLIES is a JSON file: an object mapping a path to a list of replies, each an object with
"status" (default 200), "reason" (default: the standard phrase), "body" (text, default empty) and
"content_type" (default "application/json") and "location" (a Location header, for redirects). The requests to a path take its replies in turn; the
last one repeats. A path without replies answers 404.

Every request is appended to RECORD as one JSON line before it is answered: "method", "path",
"headers" (a list of [name, value] as received) and "body" (base64 of the exact bytes).

The server prints "PORT <n>" on its first line and runs until its standard input closes.
"""

import base64
import http.server
import json
import sys
import threading


def main():
    replies_file, record_file = sys.argv[1], sys.argv[2]
    with open(replies_file, encoding="utf-8") as f:
        replies = json.load(f)
    served = {}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def answer(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            with lock:
                with open(record_file, "a", encoding="utf-8") as record:
                    record.write(json.dumps({
                        "method": self.command,
                        "path": self.path,
                        "headers": [[k, v] for k, v in self.headers.items()],
                        "body": base64.b64encode(body).decode("ascii"),
                    }) + "\n")
                    record.flush()
                queue = replies.get(self.path, [])
                n = served.get(self.path, 0)
                served[self.path] = n + 1
            if queue:
                reply = queue[min(n, len(queue) - 1)]
            else:
                reply = {"status": 404, "body": "not found", "content_type": "text/plain"}
            data = reply.get("body", "").encode("utf-8")
            self.send_response(reply.get("status", 200), reply.get("reason"))
            self.send_header("Content-Type", reply.get("content_type", "application/json"))
            self.send_header("Content-Length", str(len(data)))
            if "location" in reply:
                self.send_header("Location", reply["location"])
            self.end_headers()
            self.wfile.write(data)

        do_POST = answer
        do_GET = answer

        def log_message(self, format, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT", server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
