#include "avatar/FaceSmoothing.h"

#include <algorithm>

namespace tavo {
namespace {

// Weight of the newest arrival in the moving averages of the interval.
constexpr double kIntervalFollow = 0.2;

}  // namespace

void FaceRecordSmoother::Add(double arrival, const FacePose& pose, uint64_t records, double gap) {
  const double n = static_cast<double>(std::max<uint64_t>(records, 1));
  if (count_ > 0) {
    Entry& newest = entries_[count_ - 1];
    if (arrival < newest.time) return;
    if (arrival == newest.time) {
      // More records at the same time (the fixed-step clock between two
      // frames): the later pose wins; the records count towards the next time.
      newest.pose = pose;
      uncounted_ += n;
      return;
    }
    const double since = arrival - newest.time;
    if (since > gap) {
      count_ = 0;
    } else if (!measured_) {
      meanGap_ = since;
      meanRecords_ = n + uncounted_;
      measured_ = true;
    } else {
      meanGap_ += kIntervalFollow * (since - meanGap_);
      meanRecords_ += kIntervalFollow * (n + uncounted_ - meanRecords_);
    }
  }
  uncounted_ = 0.0;
  if (count_ == kHistory) {
    std::move(entries_.begin() + 1, entries_.end(), entries_.begin());
    --count_;
  }
  entries_[count_].time = arrival;
  entries_[count_].pose = pose;
  ++count_;
}

double FaceRecordSmoother::Interval() const {
  return std::clamp(meanGap_ / std::max(meanRecords_, 1.0), kMinInterval, kMaxInterval);
}

void FaceRecordSmoother::Sample(double now, FacePose& out) const {
  if (count_ == 0) return;
  const double at = now - Interval();
  if (count_ == 1 || at >= entries_[count_ - 1].time) {
    out = entries_[count_ - 1].pose;
    return;
  }
  if (at <= entries_[0].time) {
    out = entries_[0].pose;
    return;
  }
  size_t i = 1;
  while (entries_[i].time < at) ++i;
  const Entry& a = entries_[i - 1];
  const Entry& b = entries_[i];
  out = FacePose::Mix(a.pose, b.pose, static_cast<float>((at - a.time) / (b.time - a.time)));
}

}  // namespace tavo
