#!/usr/bin/env python3
"""The download cache seen from outside: tavo-host with --cache runs over the
sample remote room, served by a real HTTP server on 127.0.0.1 (cpp-httplib,
tavo_content_server) behind a relay that counts the bytes each run moves and
keeps the URLs the same when the server is restarted or gone."""
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_run import HostRun  # noqa: E402

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo-host"
SERVER = sys.argv.pop(1) if len(sys.argv) > 1 else "tavo_content_server"
CONTENT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""

LOADED = '{"messageType":2003,"content":"加载完成"}'


def index():
    with open(os.path.join(CONTENT, "index.json"), encoding="utf-8") as f:
        return json.load(f)


class Relay:
    """A TCP relay on a fixed port to the current server; counts the bytes sent
    to the client (down) and to the server (up). Closed, it refuses connections."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.upstream = None
        self.lock = threading.Lock()
        self.down = 0
        self.up = 0
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                client, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _pump(self, src, dst, down):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                with self.lock:
                    if down:
                        self.down += len(data)
                    else:
                        self.up += len(data)
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _serve(self, client):
        try:
            server = socket.create_connection(("127.0.0.1", self.upstream))
        except (OSError, TypeError):
            client.close()
            return
        t = threading.Thread(target=self._pump, args=(server, client, True), daemon=True)
        t.start()
        self._pump(client, server, False)
        t.join()
        client.close()
        server.close()

    def take(self):
        with self.lock:
            moved = (self.down, self.up)
            self.down = self.up = 0
        return moved

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.thread.join()


class Server:
    """tavo_content_server over a folder; keeps the requests it answered."""

    def __init__(self, root, cache_control="max-age=0", drip=()):
        args = [SERVER, "--root", root, "--cache-control", cache_control]
        for path in drip:
            args += ["--drip", path]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline().split()[1])
        self.lock = threading.Lock()
        self.requests = []
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.requests.append(json.loads(line))

    def take(self):
        with self.lock:
            taken, self.requests = self.requests, []
        return taken

    def wait_for(self, path, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            with self.lock:
                if any(r["path"] == path for r in self.requests):
                    return True
            time.sleep(0.01)
        return False

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)
        self.thread.join()
        self.proc.stdout.close()


class Result(HostRun):
    def loaded(self):
        return [frame for frame, text in self.sent if text == LOADED]


class DownloadCache(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.root = os.path.join(self.dir, "root")
        self.cache = os.path.join(self.dir, "cache")
        self.room = next(s for s in index()["scenes"] if not s["isLocal"])
        shutil.copytree(os.path.join(CONTENT, self.room["folder"]), os.path.join(self.root, self.room["folder"]))
        self.paths = ["/" + self.room["folder"] + name
                      for name in ("scene.json", self.room["szName"], self.room["szAnimationBundleName"])]
        self.relay = Relay()
        self.server = None
        self.avatar = index()["avatars"][0]

    def tearDown(self):
        if self.server:
            self.server.stop()
        self.relay.close()
        self.tmp.cleanup()

    def serve(self, **kwargs):
        if self.server:
            self.server.stop()
        self.server = Server(self.root, **kwargs)
        self.relay.upstream = self.server.port

    def script(self, out):
        url = "http://127.0.0.1:%d/%s" % (self.relay.port, self.room["folder"])
        user = {"seatID": 1, "id": "u1", "name": self.avatar["name"], "gender": self.avatar["gender"],
                "assetURLs": ["${content}" + u for u in self.avatar["assetURLs"]], "material": "",
                "decorationURL": ""}
        lines = [{"frame": 1, "send": {"messageType": 1000, "content": {"scene": "Chatroom", "url": url, "path": ""}}},
                 {"frame": 2, "send": {"messageType": 1003, "content": {"roomID": "room", "users": [user]}}},
                 {"frame": 150, "dump": "d.json"}]
        path = os.path.join(out, "script.jsonl")
        with open(path, "w", encoding="utf-8") as f:
            for line in lines:
                f.write(json.dumps(line) + "\n")
        return path

    def command(self, out, extra=()):
        return [HOST, "--content", CONTENT, "--render", "none", "--out", out, "--frames", "5",
                "--script", self.script(out), "--cache", self.cache] + list(extra)

    def run_host(self, extra=()):
        out = tempfile.mkdtemp(dir=self.dir)
        proc = subprocess.run(self.command(out, extra), capture_output=True, text=True, timeout=300)
        self.assertEqual(proc.returncode, 0, proc.stderr[-3000:])
        r = Result(proc, out)
        self.assertEqual(len(r.loaded()), 1, r.stderr[-3000:])
        return r

    def by_path(self, requests):
        return {r["path"]: (r["conditional"], r["status"]) for r in requests}

    def records(self):
        """URL -> record of every entry in the cache folder."""
        found = {}
        for name in glob.glob(os.path.join(self.cache, "*.meta")):
            with open(name, encoding="utf-8") as f:
                record = json.load(f)
            found[record["url"]] = record
        return found

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.relay.port, path)

    def test_a_second_run_only_revalidates_a_changed_bundle_is_fetched_again_and_a_gone_server_is_survived(self):
        self.serve()
        self.run_host()
        first = self.server.take()
        self.assertEqual(self.by_path(first), {p: (False, 200) for p in self.paths})
        first_bytes, _ = self.relay.take()

        r = self.run_host()
        self.assertEqual(self.by_path(self.server.take()), {p: (True, 304) for p in self.paths})
        second_bytes, _ = self.relay.take()
        self.assertLess(second_bytes, first_bytes / 100, (second_bytes, first_bytes))
        print("bytes to the client: first run %d, second run %d (%.2f%%)"
              % (first_bytes, second_bytes, 100.0 * second_bytes / first_bytes), file=sys.stderr)
        self.assertEqual(r.dump("d.json")["state"]["cache"],
                         {"entries": 3, "bytes": sum(self.sizes()), "hits": 0, "revalidations": 3, "misses": 0})

        bundle = os.path.join(self.root, self.room["folder"], self.room["szName"])
        with open(bundle, "r+b") as f:
            f.seek(384)  # padding of the preamble: still the same bundle, another body
            f.write(b"\x01")
        r = self.run_host()
        expected = {p: (True, 304) for p in self.paths}
        expected[self.paths[1]] = (True, 200)
        self.assertEqual(self.by_path(self.server.take()), expected)
        cache = r.dump("d.json")["state"]["cache"]
        self.assertEqual((cache["misses"], cache["revalidations"]), (1, 2))
        with open(bundle, "rb") as f:
            served = f.read()
        record = self.records()[self.url(self.paths[1])]
        with open(os.path.join(self.cache, record["body"]), "rb") as f:
            self.assertEqual(f.read(), served)

        self.server.stop()
        self.server = None
        self.relay.close()
        r = self.run_host()
        warnings = r.lines("W download cache: ")
        self.assertEqual(len(warnings), 3, r.stderr[-3000:])
        for path, line in zip(sorted(self.paths), sorted(warnings)):
            self.assertTrue(line.startswith("W download cache: " + self.url(path) + " cannot be fetched ("), line)
            self.assertTrue(line.endswith("): the stored copy is used"), line)
        self.assertEqual(r.dump("d.json")["state"]["cache"]["hits"], 3)

    def sizes(self):
        return [os.path.getsize(os.path.join(self.root, p[1:])) for p in self.paths]

    def test_a_kill_during_a_download_leaves_no_torn_entry(self):
        self.serve(drip=[self.paths[1]])
        out = tempfile.mkdtemp(dir=self.dir)
        proc = subprocess.Popen(self.command(out), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(self.server.wait_for(self.paths[1]))
            time.sleep(0.3)  # part of the body is written
            self.assertGreater(len(glob.glob(os.path.join(self.cache, "tmp.*"))), 0)
        finally:
            proc.send_signal(signal.SIGKILL)
            proc.wait()
        self.assertNotIn(self.url(self.paths[1]), self.records())
        self.server.take()

        self.serve()
        r = self.run_host()
        requests = self.by_path(self.server.take())
        self.assertEqual(requests[self.paths[1]], (False, 200))
        self.assertEqual(r.lines("damaged"), [])
        self.assertEqual(glob.glob(os.path.join(self.cache, "tmp.*")), [])
        self.assertEqual(sorted(self.records()), sorted(self.url(p) for p in self.paths))
        self.assertEqual(len(glob.glob(os.path.join(self.cache, "*.body"))), 3)

    def test_an_unusable_cache_folder_leaves_downloads_uncached(self):
        self.serve()
        with open(os.path.join(self.dir, "file"), "w") as f:
            f.write("not a folder")
        self.cache = os.path.join(self.dir, "file", "cache")
        r = self.run_host()
        warnings = r.lines("W download cache: ")
        self.assertEqual(len(warnings), 1, r.stderr[-3000:])
        self.assertTrue(warnings[0].startswith("W download cache: cannot make the cache folder " + self.cache),
                        warnings[0])
        self.assertTrue(warnings[0].endswith(": downloads are not cached"), warnings[0])
        self.assertIsNone(r.dump("d.json")["state"]["cache"])
        self.assertEqual(self.by_path(self.server.take()), {p: (False, 200) for p in self.paths})

    def test_two_hosts_at_once_share_the_folder(self):
        self.serve()
        runs = []
        for _ in range(2):
            out = tempfile.mkdtemp(dir=self.dir)
            runs.append((subprocess.Popen(self.command(out), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          text=True), out))
        for proc, out in runs:
            stdout, stderr = proc.communicate(timeout=300)
            self.assertEqual(proc.returncode, 0, stderr[-3000:])
            r = Result(subprocess.CompletedProcess(proc.args, proc.returncode, stdout, stderr), out)
            self.assertEqual(len(r.loaded()), 1, r.stderr[-3000:])
            self.assertEqual(r.lines("W download cache"), [])
        self.assertEqual(sorted(self.records()), sorted(self.url(p) for p in self.paths))
        self.assertEqual(len(glob.glob(os.path.join(self.cache, "*.body"))), 3)
        self.assertEqual(glob.glob(os.path.join(self.cache, "tmp.*")), [])

    def test_a_corrupted_cache_file_is_fetched_again_and_the_limit_holds(self):
        self.serve()
        self.run_host()
        self.server.take()
        record = self.records()[self.url(self.paths[1])]
        with open(os.path.join(self.cache, record["body"]), "r+b") as f:
            f.seek(record["size"] // 2)
            byte = f.read(1)
            f.seek(record["size"] // 2)
            f.write(bytes([byte[0] ^ 0xFF]))
        r = self.run_host()
        self.assertEqual(r.lines("W download cache: the stored copy of "),
                         ["W download cache: the stored copy of %s is damaged: it is fetched again"
                          % self.url(self.paths[1])])
        self.assertEqual(self.by_path(self.server.take())[self.paths[1]], (False, 200))

        # Room for the two bundles only when the scene file goes: the least recently used.
        limit = sum(self.sizes()[1:])
        r = self.run_host(["--cache-max-bytes", str(limit)])
        cache = r.dump("d.json")["state"]["cache"]
        self.assertLessEqual(cache["bytes"], limit)
        self.assertEqual(sorted(self.records()), sorted(self.url(p) for p in self.paths[1:]))


if __name__ == "__main__":
    unittest.main()
