/*
 * Turns config.json text into an AvatarShape and flattens its records into plain arrays indexed by
 * table position. Both flattening methods walk JsonMembers(), so the order there, compared with
 * the name tables at compile time, decides each index.
 */
#include "avatar/AvatarShape.h"

#include <tuple>

#include "engine/json/read.h"

namespace tavo {

std::array<std::array<float, 3>, 16> Joint_Offset::Triples() const {
  std::array<std::array<float, 3>, 16> out{};
  size_t i = 0;
  std::apply(
      [&](const auto&... member) {
        // {1, 2} gives (1, 2, 0), and numbers past the third are ignored. The row advances even
        // for an empty vector, which keeps the later bones in place.
        auto take = [&](const std::vector<float>& v) {
          for (size_t k = 0; k < 3 && k < v.size(); ++k) out[i][k] = v[k];
          ++i;
        };
        (take(this->*(member.field)), ...);
      },
      JsonMembers());
  return out;
}

namespace {

// Whether the record's members are the table's names, in its order.
template <typename Record, size_t N>
constexpr bool MembersFollow(const std::array<std::string_view, N>& table) {
  bool same = true;
  size_t i = 0;
  // i < N is tested before table[i++], so surplus members give false instead of an out-of-range
  // read; i == N below catches too few.
  std::apply([&](const auto&... member) { ((same = same && i < N && member.name == table[i++]), ...); },
             Record::JsonMembers());
  return same && i == N;
}
static_assert(MembersFollow<Blend_Shapes>(kFaceShapeNames), "Blend_Shapes' members differ from names/face_shapes.txt");
static_assert(MembersFollow<Joint_Offset>(kFaceBoneNames), "Joint_Offset's members differ from names/face_bones.txt");

}  // namespace

std::array<float, 71> Blend_Shapes::Weights() const {
  std::array<float, 71> out{};
  size_t i = 0;
  // The comma fold runs left to right, so member k lands in out[k].
  std::apply([&](const auto&... member) { ((out[i++] = this->*(member.field)), ...); }, JsonMembers());
  return out;
}

engine::Result<AvatarShape> ParseAvatarShape(std::string_view text) {
  AvatarShape out;
  if (engine::Status read = engine::json::Read(text, out); !read) return read;
  return out;
}

}  // namespace tavo
