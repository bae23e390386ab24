#!/usr/bin/env python3
"""A content server on 127.0.0.1 that sends every body one byte a second.

Serves a content folder (default: the sample content of ./build) with the
whole length announced, so a download of any file there takes hours: the
peer a phone meets on a bad network. Each request is printed on stderr with
the seconds since the server started.

  scripts/drip_server.py [--root DIR] [--port 8765]

With a command after `--`, the server runs only while the command does: the
command's stdout and stderr lines are printed with the seconds since the
server started, and at its end the seconds from its last line to its exit:

  scripts/drip_server.py -- build/apps/tavo-host/tavo-host --realtime \\
      --render none --log-info --script examples/leave_dripping_rooms.jsonl
"""
import argparse
import http.server
import os
import subprocess
import sys
import threading
import time

START = time.monotonic()


def stamp():
    return f"{time.monotonic() - START:9.3f}"


class DripHandler(http.server.BaseHTTPRequestHandler):
    root = "."
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        path = os.path.normpath(os.path.join(self.root, self.path.split("?")[0].lstrip("/")))
        sys.stderr.write(f"{stamp()} drip server: GET {self.path}\n")
        if not path.startswith(self.root + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(1.0)
        except OSError:
            sys.stderr.write(f"{stamp()} drip server: {self.path} closed by the peer\n")

    def log_message(self, *args):
        pass


def run_command(command):
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    last = time.monotonic()
    for raw in child.stdout:
        last = time.monotonic()
        line = raw.decode("utf-8", "replace").rstrip("\n")
        print(f"{last - START:9.3f} {line}", flush=True)
    code = child.wait()
    print(f"exit {code}: {time.monotonic() - last:.3f} s after the last line, "
          f"{time.monotonic() - START:.3f} s in all", flush=True)
    return code


def main():
    argv = sys.argv[1:]
    command = []
    if "--" in argv:
        command = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(here, "..", "build", "content"))
    parser.add_argument("--port", type=int, default=8765)
    args = parser.parse_args(argv)
    DripHandler.root = os.path.realpath(args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), DripHandler)
    server.daemon_threads = True
    sys.stderr.write(f"drip server: {DripHandler.root} on http://127.0.0.1:{args.port}/\n")
    if not command:
        server.serve_forever()
        return 0
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return run_command(command)


if __name__ == "__main__":
    sys.exit(main())
