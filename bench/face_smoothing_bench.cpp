// Smoothing between face records, on recorded face tracking: the S88 take's
// jawOpen (Live Link Face CSV, its longest tracked stretch, 40 s) and the LLV
// recording's head yaw (60 fps, 3 s), each delivered at 15 Hz and at 30 Hz
// with +-8 ms of jitter (seeded), shown on the module's 30 fps frame clock.
//
// Each case runs the face driver's smoother (FaceRecordSmoother) beside the
// protocol's behaviour (the latest record as it stands), with the arrival
// times a host's records get on the wall clock, and reports as counters:
//   step_ratio    the largest frame-to-frame change, smoothed / latest record (goal <= 0.5)
//   delay_ms      the smoothed curve's delay against the recording (goal <= host interval)
//   raw_delay_ms  the latest record's delay against the recording
//   interval_ms   the host interval
// A delay is the shift (1 ms steps, 0 to 200 ms) that brings the curve
// closest to the recording (least squares). The time measured is the
// smoother's work over the whole take (items: frames).
//
// With TAVO_FACE_CURVES=DIR set, each case also writes DIR/<case>.csv (time,
// recording, latest record, smoothed), which scripts/plot_face_smoothing.py draws.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "avatar/FaceRandom.h"
#include "avatar/FaceSmoothing.h"
#include "common/ratio_report.h"

#ifndef TAVO_EXTERNAL_DIR
#define TAVO_EXTERNAL_DIR ""
#endif

namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr size_t kChannel = 17;  // where the value goes in the pose (the jaw's weight; any channel does)

struct Sample {
  double time;
  double value;
};
using Series = std::vector<Sample>;

double ValueAt(const Series& s, double t) {
  if (t <= s.front().time) return s.front().value;
  if (t >= s.back().time) return s.back().value;
  const auto it = std::upper_bound(s.begin(), s.end(), t, [](double v, const Sample& x) { return v < x.time; });
  const Sample& b = *it;
  const Sample& a = *(it - 1);
  return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
}

// HH:MM:SS:FF.fff, FF in 60ths of a second.
double TimecodeSeconds(const std::string& tc) {
  int h = 0, m = 0, s = 0;
  double f = 0.0;
  if (std::sscanf(tc.c_str(), "%d:%d:%d:%lf", &h, &m, &s, &f) != 4) return -1.0;
  return h * 3600.0 + m * 60.0 + s + f / 60.0;
}

// jawOpen of rows 511 to 1710 of the S88 take (its longest stretch without lost tracking).
Series ReadS88Jaw() {
  std::ifstream in(std::string(TAVO_EXTERNAL_DIR) + "/face-tracking/livelinkface-csv/S88-001.csv");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  {
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, ',');) header.push_back(c);
  }
  const size_t jaw = static_cast<size_t>(std::find(header.begin(), header.end(), "JawOpen") - header.begin());
  Series out;
  for (int row = 1; std::getline(in, line); ++row) {
    if (row < 511 || row > 1710) continue;
    std::stringstream ss(line);
    std::vector<std::string> cells;
    for (std::string c; std::getline(ss, c, ',');) cells.push_back(c);
    if (cells.size() <= jaw || std::atoi(cells[1].c_str()) == 0) continue;
    out.push_back({TimecodeSeconds(cells[0]), std::atof(cells[jaw].c_str())});
  }
  if (!out.empty()) {
    const double t0 = out.front().time;
    for (Sample& s : out) s.time -= t0;
  }
  return out;
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The head yaw of the LLV recording: a gzip file of a version byte, a frame
// count, then per frame a big-endian size and a Live Link packet (version,
// two length-prefixed names, frame number, sub-frame, rate, a value count and
// that many big-endian floats: 52 shapes, then yaw, pitch, roll, ...).
Series ReadLlvYaw() {
  Series out;
  gzFile f = gzopen((std::string(TAVO_EXTERNAL_DIR) + "/face-tracking/llv/dao.gesichter").c_str(), "rb");
  if (f == nullptr) return out;
  std::vector<unsigned char> data;
  unsigned char buf[65536];
  for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
  gzclose(f);
  size_t p = 5;
  double first = -1.0;
  while (p + 4 <= data.size()) {
    const size_t size = BigEndian32(&data[p]);
    p += 4;
    if (p + size > data.size()) break;
    const unsigned char* pk = &data[p];
    p += size;
    size_t q = 1;
    q += 4 + BigEndian32(pk + q);
    q += 4 + BigEndian32(pk + q);
    if (q + 17 > size) break;
    const double frame = static_cast<int32_t>(BigEndian32(pk + q));
    const uint32_t subBits = BigEndian32(pk + q + 4);
    float sub;
    std::memcpy(&sub, &subBits, 4);
    const double rate = static_cast<int32_t>(BigEndian32(pk + q + 8)) / static_cast<double>(BigEndian32(pk + q + 12));
    const size_t count = pk[q + 16];
    q += 17;
    if (count < 53 || q + count * 4 > size) break;
    const uint32_t yawBits = BigEndian32(pk + q + 52 * 4);
    float yaw;
    std::memcpy(&yaw, &yawBits, 4);
    const double t = (frame + sub) / rate;
    if (first < 0.0) first = t;
    out.push_back({t - first, yaw});
  }
  return out;
}

struct Delivery {
  double arrival;
  double value;
};

// Records taken from the recording every 1/rate s, arriving with up to
// jitter seconds early or late.
std::vector<Delivery> Deliver(const Series& rec, double rate, double jitter, uint64_t seed) {
  tavo::FaceRandom random(seed);
  std::vector<Delivery> out;
  for (int k = 0; k / rate <= rec.back().time; ++k) {
    const double taken = k / rate;
    out.push_back({taken + (jitter > 0.0 ? random.Uniform(-jitter, jitter) : 0.0), ValueAt(rec, taken)});
  }
  std::sort(out.begin(), out.end(), [](const Delivery& a, const Delivery& b) { return a.arrival < b.arrival; });
  return out;
}

struct Curves {
  std::vector<double> time, raw, smooth;
};

// Both curves on the 30 fps frame clock.
Curves Show(const std::vector<Delivery>& deliveries, double end) {
  Curves c;
  tavo::FaceRecordSmoother smoother;
  tavo::FacePose pose;
  double latest = deliveries.front().value;
  size_t next = 0;
  for (int n = 1; n * kFrame <= end; ++n) {
    const double now = n * kFrame;
    uint64_t arrived = 0;
    double arrival = 0.0;
    while (next < deliveries.size() && deliveries[next].arrival <= now) {
      latest = deliveries[next].value;
      arrival = deliveries[next].arrival;
      ++arrived;
      ++next;
    }
    if (arrived > 0) {
      tavo::FacePose record;
      record.weights[kChannel] = static_cast<float>(latest);
      smoother.Add(arrival, record, arrived, 0.25);
    }
    smoother.Sample(now, pose);
    benchmark::DoNotOptimize(pose);
    c.time.push_back(now);
    c.raw.push_back(latest);
    c.smooth.push_back(pose.weights[kChannel]);
  }
  return c;
}

double LargestStep(const std::vector<double>& v, size_t from) {
  double m = 0.0;
  for (size_t i = std::max<size_t>(from, 1); i < v.size(); ++i) m = std::max(m, std::abs(v[i] - v[i - 1]));
  return m;
}

double DelayMs(const Series& rec, const std::vector<double>& time, const std::vector<double>& v, size_t from) {
  int best = 0;
  double bestError = -1.0;
  for (int ms = 0; ms <= 200; ++ms) {
    double e = 0.0;
    for (size_t i = from; i < v.size(); ++i) {
      const double d = v[i] - ValueAt(rec, time[i] - ms / 1000.0);
      e += d * d;
    }
    if (bestError < 0.0 || e < bestError) {
      bestError = e;
      best = ms;
    }
  }
  return best;
}

void WriteCurves(const std::string& name, const Series& rec, const Curves& c) {
  const char* dir = std::getenv("TAVO_FACE_CURVES");
  if (dir == nullptr || *dir == '\0') return;
  std::ofstream out(std::string(dir) + "/" + name + ".csv");
  out << "time,recording,latest,smoothed\n";
  for (size_t i = 0; i < c.time.size(); ++i) {
    out << c.time[i] << ',' << ValueAt(rec, c.time[i]) << ',' << c.raw[i] << ',' << c.smooth[i] << '\n';
  }
}

void BM_Smoothing(benchmark::State& state, const char* name, Series (*read)(), double rate, double jitter) {
  const Series rec = read();
  if (rec.size() < 10) {
    state.SkipWithError("the recording is not there (TAVO_EXTERNAL_DIR)");
    return;
  }
  const std::vector<Delivery> deliveries = Deliver(rec, rate, jitter, 7);
  Curves c;
  for (auto _ : state) c = Show(deliveries, rec.back().time);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.time.size()));
  // Measured past the first second (the interval is known by then) and up to the end.
  const size_t from = 30;
  const double raw = LargestStep(c.raw, from);
  state.counters["step_ratio"] = raw > 0.0 ? LargestStep(c.smooth, from) / raw : 0.0;
  state.counters["delay_ms"] = DelayMs(rec, c.time, c.smooth, from);
  state.counters["raw_delay_ms"] = DelayMs(rec, c.time, c.raw, from);
  state.counters["interval_ms"] = 1000.0 / rate;
  state.SetLabel(name);
  WriteCurves(name, rec, c);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Smoothing, S88JawOpen15Hz, "s88-jawopen-15hz", ReadS88Jaw, 15.0, 0.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Smoothing, S88JawOpen30HzJitter, "s88-jawopen-30hz-jitter", ReadS88Jaw, 30.0, 0.008)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Smoothing, LlvHeadYaw15Hz, "llv-yaw-15hz", ReadLlvYaw, 15.0, 0.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Smoothing, LlvHeadYaw30HzJitter, "llv-yaw-30hz-jitter", ReadLlvYaw, 30.0, 0.008)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  using namespace tavo::bench;
  std::vector<Ratio> ratios;
  for (const auto& [run, what] : {std::pair{"BM_Smoothing/S88JawOpen15Hz", "S88 jawOpen at 15 Hz"},
                                  std::pair{"BM_Smoothing/S88JawOpen30HzJitter", "S88 jawOpen at 30 Hz +-8 ms"},
                                  std::pair{"BM_Smoothing/LlvHeadYaw15Hz", "LLV head yaw at 15 Hz"},
                                  std::pair{"BM_Smoothing/LlvHeadYaw30HzJitter", "LLV head yaw at 30 Hz +-8 ms"}}) {
    ratios.push_back({std::string(what) + ": largest frame step, smoothed / latest record", {run, "step_ratio"},
                      std::nullopt, AtMost(0.5)});
    ratios.push_back({std::string(what) + ": delay / host interval", {run, "delay_ms"}, Figure{run, "interval_ms"},
                      AtMost(1)});
  }
  return RunAndReport(argc, argv, ratios);
}
