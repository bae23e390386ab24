// Smoothing between face records: the poses of the last few records, each at
// its arrival time on the module clock, played back one host interval behind
// the clock and interpolated linearly between the two records around that
// time (the newest one held when the clock runs past it).
//
// The host interval is measured from the arrivals (the mean time between
// distinct arrival times over the mean number of records per arrival time,
// both moving averages, started by the first measurement), so a host at 15 Hz is played back 67 ms behind and
// one at 60 Hz 17 ms behind; on the fixed-step clock, where every record
// stored between two frames carries the same time, a host that sends one
// record a frame is shown without delay. After a gap longer than the tracking
// timeout the history starts again: nothing is interpolated across a gap.
//
// Fixed storage, no allocation; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "avatar/FacePose.h"

namespace tavo {

class FaceRecordSmoother {
 public:
  static constexpr size_t kHistory = 4;
  // Bounds of the measured host interval, seconds.
  static constexpr double kMinInterval = 1.0 / 120.0;
  static constexpr double kMaxInterval = 0.2;

  // Forgets the records (the measured interval stays).
  void Clear() { count_ = 0; }

  // The pose of the newest record, stored at `arrival`; `records` is how many
  // records the host stored since the last call (1 or more: the ones between
  // were replaced before a frame read them). A record older than the newest
  // is ignored. A gap longer than `gap` seconds starts the history again.
  void Add(double arrival, const FacePose& pose, uint64_t records, double gap);
  // The pose one host interval before `now`; the newest record's when there
  // is one record only. Nothing is written while the history is empty.
  void Sample(double now, FacePose& out) const;
  // The host interval as measured, seconds.
  double Interval() const;

 private:
  struct Entry {
    double time = 0.0;
    FacePose pose;
  };

  std::array<Entry, kHistory> entries_{};  // oldest first
  size_t count_ = 0;
  // Moving averages: seconds between distinct arrival times, and records per
  // arrival time; the first measurement starts them.
  bool measured_ = false;
  double meanGap_ = 1.0 / 30.0;
  double meanRecords_ = 1.0;
  // Records at the newest time beyond the first, not yet in meanRecords_.
  double uncounted_ = 0.0;
};

}  // namespace tavo
