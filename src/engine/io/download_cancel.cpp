#include "engine/io/download_cancel.h"

namespace engine::io {
namespace {

std::atomic<uint64_t>& Epoch() {
  static std::atomic<uint64_t> epoch{0};
  return epoch;
}

}  // namespace

CancelFlag::CancelFlag() : epoch_(Epoch().load(std::memory_order_acquire)) {}

bool CancelFlag::Cancelled() const {
  return cancelled_.load(std::memory_order_relaxed) || Epoch().load(std::memory_order_acquire) != epoch_;
}

void CancelAllDownloads() { Epoch().fetch_add(1, std::memory_order_acq_rel); }

}  // namespace engine::io
