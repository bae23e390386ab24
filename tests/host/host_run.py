"""What one tavo-host run gave, for the host tests: the module's sent texts by
frame (its stdout lines), its log (stderr) and the dumps it wrote to --out."""
import json
import os


class HostRun:
    def __init__(self, proc, out_dir):
        self.proc = proc
        self.sent = []
        for line in proc.stdout.splitlines():
            record = json.loads(line)
            if "sent" in record:
                self.sent.append((record["frame"], record["sent"]))
        self.stderr = proc.stderr
        self.out_dir = out_dir

    def dump(self, name):
        with open(os.path.join(self.out_dir, name), encoding="utf-8") as f:
            return json.load(f)

    def lines(self, needle):
        """The log lines that contain `needle`."""
        return [l for l in self.stderr.splitlines() if needle in l]
