#!/usr/bin/env python3
"""How far face smoothing can go at 30 Hz with +-8 ms of jitter within one host interval.

face_smoothing_bench measures the face driver's smoother; this script runs the same deliveries (the
bench's recordings, windows, seeded jitter and 30 fps frame clock) and the same two figures (largest
frame-to-frame change against the latest record's, and the delay against the recording, the shift in
1 ms steps that fits best) through other filter families, each over a small grid of its settings:

  smoother      the face driver's smoother (interpolation one measured host interval behind)
  lowpass       interpolation a fraction of an interval behind, extrapolated past the newest record,
                then a one- or two-pole low-pass
  one-euro      the One Euro filter on the latest record and on that interpolation
  own-pace      the newest record followed at the pace of the last step between records
  reference     every record at the instant it was taken, known before it arrives (not buildable),
                then a two- or three-pole low-pass: what the goals need even without jitter or delay

For each family it prints the smallest step ratio reached within one host interval of delay on both
takes, and the least delay that brings both under half a step. Standard library only; some 15 s.

  python3 bench/face_smoothing_frontier.py [EXTERNAL_DIR]      (default /work/shared/external)
"""
import bisect
import csv
import gzip
import itertools
import math
import struct
import sys

FRAME = 1.0 / 30.0
RATE = 30.0
JITTER = 0.008
SEED = 7
MASK = (1 << 64) - 1


class Random:
    """The faces' splitmix64 source (FaceRandom.h), so the jitter is the bench's."""

    def __init__(self, seed):
        self.state = seed

    def uniform(self, lo, hi):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        z ^= z >> 31
        return lo + (hi - lo) * (z >> 11) * (1.0 / 9007199254740992.0)


class Series:
    def __init__(self, samples):
        self.times = [t for t, _ in samples]
        self.values = [v for _, v in samples]

    def at(self, t):
        if t <= self.times[0]:
            return self.values[0]
        if t >= self.times[-1]:
            return self.values[-1]
        i = bisect.bisect_right(self.times, t)
        t0, t1 = self.times[i - 1], self.times[i]
        return self.values[i - 1] + (self.values[i] - self.values[i - 1]) * (t - t0) / (t1 - t0)


def read_s88_jaw(external):
    with open(external + "/face-tracking/livelinkface-csv/S88-001.csv", newline="") as f:
        rows = list(csv.reader(f))
    jaw = rows[0].index("JawOpen")
    out = []
    for number, cells in enumerate(rows[1:], 1):
        if 511 <= number <= 1710 and len(cells) > jaw and int(cells[1]) != 0:
            h, m, s, frames = cells[0].split(":")
            out.append((int(h) * 3600 + int(m) * 60 + int(s) + float(frames) / 60.0, float(cells[jaw])))
    return Series([(t - out[0][0], v) for t, v in out])


def read_llv_yaw(external):
    with gzip.open(external + "/face-tracking/llv/dao.gesichter") as f:
        data = f.read()
    p, out = 5, []
    while p + 4 <= len(data):
        (size,) = struct.unpack(">I", data[p:p + 4])
        p += 4
        if p + size > len(data):
            break
        packet, p = data[p:p + size], p + size
        q = 1
        q += 4 + struct.unpack(">I", packet[q:q + 4])[0]
        q += 4 + struct.unpack(">I", packet[q:q + 4])[0]
        if q + 17 > size:
            break
        frame, sub, numerator, denominator = struct.unpack(">ifiI", packet[q:q + 16])
        count, q = packet[q + 16], q + 17
        if count < 53:
            break
        (yaw,) = struct.unpack(">f", packet[q + 52 * 4:q + 53 * 4])
        out.append(((frame + sub) / (numerator / denominator), yaw))
    return Series([(t - out[0][0], v) for t, v in out])


def deliver(rec):
    """(arrival, value, taken) of a record every 1/RATE s, sorted by arrival."""
    random = Random(SEED)
    out, k = [], 0
    while k / RATE <= rec.times[-1]:
        out.append((k / RATE + random.uniform(-JITTER, JITTER), rec.at(k / RATE), k / RATE))
        k += 1
    return sorted(out)


def show(deliveries, end, smoother):
    """The latest record's curve and the smoother's, on the frame clock."""
    times, latest, smoothed = [], [], []
    value, nxt, n = deliveries[0][1], 0, 1
    while n * FRAME <= end:
        now = n * FRAME
        arrived = []
        while nxt < len(deliveries) and deliveries[nxt][0] <= now:
            arrived.append(deliveries[nxt])
            nxt += 1
        if arrived:
            value = arrived[-1][1]
            smoother.add(arrived[-1][0], value, len(arrived), arrived)
        times.append(now)
        latest.append(value)
        smoothed.append(smoother.sample(now))
        n += 1
    return times, latest, smoothed


def largest_step(v, start=30):
    return max(abs(v[i] - v[i - 1]) for i in range(start, len(v)))


def delay_ms(rec, times, v, start=30):
    def error(ms):
        return sum((v[i] - rec.at(times[i] - ms / 1000.0)) ** 2 for i in range(start, len(v)))
    return min(range(0, 201), key=error)


class Smoother:
    """The face driver's FaceRecordSmoother: one measured interval behind, interpolated."""

    def __init__(self):
        self.entries, self.measured, self.mean_gap, self.mean_records, self.uncounted = [], False, FRAME, 1.0, 0.0

    def add(self, arrival, value, records, _arrived):
        if self.entries:
            newest = self.entries[-1][0]
            if arrival < newest:
                return
            if arrival == newest:
                self.entries[-1] = (arrival, value)
                self.uncounted += records
                return
            since = arrival - newest
            if since > 0.25:  # the tracking timeout: the history starts again
                self.entries = []
            elif not self.measured:
                self.mean_gap, self.mean_records, self.measured = since, records + self.uncounted, True
            else:
                self.mean_gap += 0.2 * (since - self.mean_gap)
                self.mean_records += 0.2 * (records + self.uncounted - self.mean_records)
        self.uncounted = 0.0
        self.entries = (self.entries + [(arrival, value)])[-4:]

    def interval(self):
        return min(max(self.mean_gap / max(self.mean_records, 1.0), 1.0 / 120.0), 0.2)

    def interpolate(self, at, extrapolate=0.0):
        e = self.entries
        if len(e) == 1:
            return e[-1][1]
        if at >= e[-1][0]:
            (t0, v0), (t1, v1) = e[-2], e[-1]
            return v1 + (v1 - v0) / (t1 - t0) * min(at - t1, extrapolate * self.interval())
        if at <= e[0][0]:
            return e[0][1]
        i = next(i for i in range(1, len(e)) if e[i][0] >= at)
        (t0, v0), (t1, v1) = e[i - 1], e[i]
        return v0 + (v1 - v0) * (at - t0) / (t1 - t0)

    def sample(self, now):
        return self.interpolate(now - self.interval())


class Poles:
    """A chain of one-pole low-passes, time constant tau seconds each."""

    def __init__(self, tau, order):
        self.tau, self.order, self.state, self.last = tau, order, None, None

    def __call__(self, now, x):
        if self.state is None:
            self.state, self.last = [x] * self.order, now
            return x
        k = 1.0 - math.exp(-(now - self.last) / self.tau)
        self.last = now
        for j in range(self.order):
            self.state[j] += k * (x - self.state[j])
            x = self.state[j]
        return x


class LowPass(Smoother):
    def __init__(self, behind, tau, order):
        super().__init__()
        self.behind, self.poles = behind, Poles(tau, order)

    def sample(self, now):
        return self.poles(now, self.interpolate(now - self.behind * self.interval(), extrapolate=1.0))


class OneEuro(Smoother):
    def __init__(self, on_interpolation, min_cutoff, beta, d_cutoff=1.0):
        super().__init__()
        self.on_interpolation, self.min_cutoff, self.beta, self.d_cutoff = on_interpolation, min_cutoff, beta, d_cutoff
        self.x, self.dx, self.last, self.latest = None, 0.0, None, 0.0

    def add(self, arrival, value, records, arrived):
        super().add(arrival, value, records, arrived)
        self.latest = value

    @staticmethod
    def alpha(cutoff, dt):
        return 1.0 / (1.0 + 1.0 / (2.0 * math.pi * cutoff * dt))

    def sample(self, now):
        v = self.interpolate(now - 0.5 * self.interval(), extrapolate=1.0) if self.on_interpolation else self.latest
        if self.x is None:
            self.x, self.last = v, now
            return v
        dt, self.last = now - self.last, now
        self.dx += self.alpha(self.d_cutoff, dt) * ((v - self.x) / dt - self.dx)
        self.x += self.alpha(self.min_cutoff + self.beta * abs(self.dx), dt) * (v - self.x)
        return self.x


class OwnPace(Smoother):
    def __init__(self, gain):
        super().__init__()
        self.gain, self.y, self.target, self.pace, self.last = gain, None, None, 0.0, None

    def add(self, arrival, value, records, arrived):
        super().add(arrival, value, records, arrived)
        if self.target is not None:
            self.pace = abs(value - self.target) / records / self.interval()
        self.target = value

    def sample(self, now):
        if self.y is None:
            self.y, self.last = self.target, now
            return self.y
        step = self.gain * self.pace * (now - self.last)
        self.last = now
        self.y += max(-step, min(step, self.target - self.y))
        return self.y


class Reference:
    """Not causal: every record at its taken time, before it arrives."""

    def __init__(self, rec, tau, order):
        self.rec, self.poles = rec, Poles(tau, order)

    def add(self, *_):
        pass

    def sample(self, now):
        k = math.floor(now * RATE)
        v0, v1 = self.rec.at(k / RATE), self.rec.at((k + 1) / RATE)
        return self.poles(now, v0 + (v1 - v0) * (now * RATE - k))


def families(rec):
    yield "smoother", "", lambda: Smoother()
    for behind, tau, order in itertools.product((0.0, 0.25, 0.5), (0.015, 0.025), (1, 2)):
        yield "lowpass", f"behind {behind} interval, tau {tau * 1000:.0f} ms, {order} pole", \
            lambda b=behind, t=tau, o=order: LowPass(b, t, o)
    for on, cutoff, beta in itertools.product((False, True), (2.0, 4.0, 6.0), (0.0, 0.5, 8.0)):
        yield "one-euro", f"{'interpolation' if on else 'latest'}, {cutoff} Hz, beta {beta}", \
            lambda o=on, c=cutoff, b=beta: OneEuro(o, c, b)
    for gain in (0.9, 1.0, 1.1):
        yield "own-pace", f"gain {gain}", lambda g=gain: OwnPace(g)
    for tau, order in itertools.product((0.02, 0.025, 0.03), (2, 3)):
        yield "reference", f"tau {tau * 1000:.0f} ms, {order} pole", lambda t=tau, o=order: Reference(rec, t, o)


def main():
    external = sys.argv[1] if len(sys.argv) > 1 else "/work/shared/external"
    takes = [("S88 jawOpen", read_s88_jaw(external)), ("LLV head yaw", read_llv_yaw(external))]
    limit = 1000.0 / RATE
    results = {}
    for name, rec in takes:
        deliveries = deliver(rec)
        for family, setting, make in families(rec):
            times, latest, smoothed = show(deliveries, rec.times[-1], make())
            ratio = largest_step(smoothed) / largest_step(latest)
            results.setdefault((family, setting), []).append((ratio, delay_ms(rec, times, smoothed)))
    print(f"30 Hz, +-{JITTER * 1000:.0f} ms, seed {SEED}; each cell: step ratio / delay ms for "
          + " and ".join(name for name, _ in takes) + f"; goals <= 0.5 and <= {limit:.1f} ms")
    for family in dict.fromkeys(f for f, _ in results):
        rows = [(s, r) for (f, s), r in results.items() if f == family]
        within = [(max(x[0] for x in r), s, r) for s, r in rows if all(x[1] <= limit for x in r)]
        halved = [(max(x[1] for x in r), s, r) for s, r in rows if all(x[0] <= 0.5 for x in r)]

        def cell(r):
            return ", ".join(f"{ratio:.3f} / {delay} ms" for ratio, delay in r)
        best = min(within) if within else None
        fastest = min(halved) if halved else None
        print(f"{family:10s} within the interval: "
              + (f"{cell(best[2])}  ({best[1] or 'as built'})" if best else "none"))
        print(f"{'':10s} under half:          "
              + (f"{cell(fastest[2])}  ({fastest[1] or 'as built'})" if fastest else "none"))


if __name__ == "__main__":
    main()
