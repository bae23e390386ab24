// What the two loaders (AssetBundleManager, ResourceMgr) do alike with their
// records: one map per stage (queued, loading, loaded, let go), each record
// under its key; the start of queued records as room allows; the state dump.
// A record type names its key through RecordKeyOf. Private to src/resources.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavo {

template <class Record>
using StageMap = std::map<std::string, std::shared_ptr<Record>, std::less<>>;

// The record of a stage under `key`, or nullptr.
template <class Record>
std::shared_ptr<Record> Find(const StageMap<Record>& stage, std::string_view key) {
  auto it = stage.find(key);
  return it == stage.end() ? nullptr : it->second;
}

// True when the stage holds this very record (not a later one of its key).
template <class Record>
bool Holds(const StageMap<Record>& stage, const std::shared_ptr<Record>& record) {
  auto it = stage.find(RecordKeyOf(*record));
  return it != stage.end() && it->second == record;
}

// Moves queued records into loading, the earliest `orderOf` first, while
// fewer than `maxLoading` load; returns the ones moved, in that order, for
// the caller to start (starting may call back into the loader, so nothing is
// started in here). `scratch` is the pass's reusable list, left empty.
template <class Record, class OrderOf>
std::vector<std::shared_ptr<Record>> StartQueued(StageMap<Record>& queued, StageMap<Record>& loading,
                                                 int32_t maxLoading, OrderOf orderOf,
                                                 std::vector<std::shared_ptr<Record>>& scratch) {
  if (queued.empty() || static_cast<int32_t>(loading.size()) > maxLoading - 1) return {};
  scratch.clear();
  for (const auto& [key, record] : queued) scratch.push_back(record);
  std::sort(scratch.begin(), scratch.end(),
            [&orderOf](const auto& a, const auto& b) { return orderOf(*a) < orderOf(*b); });
  size_t moved = 0;
  while (moved < scratch.size() && static_cast<int32_t>(loading.size()) < maxLoading) {
    const std::shared_ptr<Record>& record = scratch[moved++];
    queued.erase(RecordKeyOf(*record));
    loading[RecordKeyOf(*record)] = record;
  }
  std::vector<std::shared_ptr<Record>> started(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(moved));
  scratch.clear();
  return started;
}

// One state per record of the given stages (each with the name the dump
// gives it), sorted by key: `describe(key, record, stageName)` makes it.
template <class State, class Record, class Describe>
std::vector<State> DumpStages(std::initializer_list<std::pair<const StageMap<Record>*, const char*>> stages,
                              Describe describe) {
  std::vector<std::pair<std::string, State>> keyed;
  for (const auto& [stage, name] : stages) {
    for (const auto& [key, record] : *stage) keyed.emplace_back(key, describe(key, record, name));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<State> states;
  states.reserve(keyed.size());
  for (auto& [key, state] : keyed) states.push_back(std::move(state));
  return states;
}

}  // namespace tavo
