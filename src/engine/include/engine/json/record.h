// JSON records: plain structs whose JSON members are declared once, in one
// table, and read and written from it (read.h, write.h).
//
// A record declares its table as a static member function:
//
//   struct SceneOptions {
//     std::string barcodeURL;
//     int32_t width = 0;
//     static constexpr auto JsonMembers() {
//       return engine::json::Members(engine::json::Field("barcodeURL", &SceneOptions::barcodeURL),
//                                    engine::json::Field("width", &SceneOptions::width));
//     }
//   };
//
// Member types: bool, int32_t, float, double, std::string, other records,
// std::vector<T>, std::map<std::string, T> and std::optional<T> of those.
// Reading: an absent member, or a member given as JSON null, keeps the value
// the struct was built with (std::nullopt for std::optional); members not in
// the table are ignored; a member of the wrong JSON type fails the read.
// Writing: members in table order; an empty std::optional is written as null.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>

namespace engine::json {

// One entry of a record's table: the JSON name and the struct member.
template <class T, class M>
struct Member {
  using Owner = T;
  using Type = M;
  std::string_view name;
  M T::*field;
};

template <class T, class M>
constexpr Member<T, M> Field(std::string_view name, M T::*field) {
  return {name, field};
}

template <class... Ms>
constexpr std::tuple<Ms...> Members(Ms... members) {
  return {members...};
}

// A struct with a member table.
template <class T>
concept Record = requires {
  T::JsonMembers();
};

// Nesting deeper than this is refused before parsing (read.h).
inline constexpr int kDefaultMaxDepth = 64;

// Reading an array member with more elements than this fails the read (the
// records are host messages and content descriptions: rosters, URL lists,
// 51 face weights), before anything is taken from the array.
inline constexpr size_t kMaxArrayLength = 4096;

}  // namespace engine::json
