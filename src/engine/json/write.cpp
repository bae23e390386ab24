#include "engine/json/write.h"

#include <charconv>
#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/log.h"

namespace engine::json {

// The value is built as an ordered nlohmann tree (members keep their order)
// and dumped once. `open` holds the arrays and objects not yet closed.
struct Writer::Impl {
  nlohmann::ordered_json root;
  std::vector<nlohmann::ordered_json*> open;
  std::string key;
  bool rootSet = false;

  template <class V>
  nlohmann::ordered_json* Add(V&& value) {
    if (open.empty()) {
      root = std::forward<V>(value);
      rootSet = true;
      return &root;
    }
    nlohmann::ordered_json& parent = *open.back();
    if (parent.is_array()) {
      parent.push_back(std::forward<V>(value));
      return &parent.back();
    }
    nlohmann::ordered_json& slot = parent[key];
    slot = std::forward<V>(value);
    return &slot;
  }
};

Writer::Writer() : impl_(std::make_unique<Impl>()) {}
Writer::~Writer() = default;

void Writer::BeginObject() { impl_->open.push_back(impl_->Add(nlohmann::ordered_json::object())); }
void Writer::Key(std::string_view key) { impl_->key.assign(key.data(), key.size()); }
void Writer::EndObject() { impl_->open.pop_back(); }
void Writer::BeginArray() { impl_->open.push_back(impl_->Add(nlohmann::ordered_json::array())); }
void Writer::EndArray() { impl_->open.pop_back(); }
void Writer::Null() { impl_->Add(nullptr); }
void Writer::Bool(bool value) { impl_->Add(value); }
void Writer::Int(int64_t value) { impl_->Add(value); }
void Writer::Double(double value) { impl_->Add(value); }
void Writer::String(std::string_view value) { impl_->Add(std::string(value)); }

void Writer::Float(float value) {
  // Through the float's shortest text, so that 0.1f is written 0.1 and not
  // as the nearest double's seventeen digits.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof(text), value);
  double widened = value;
  std::from_chars(text, written.ptr, widened);
  impl_->Add(widened);
}

std::string Writer::Finish() const {
  if (!impl_->rootSet) return "null";
  try {
    return impl_->root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const std::exception& e) {
    Log::Error(std::string("json write failed: ") + e.what());
    return "null";
  }
}

}  // namespace engine::json
