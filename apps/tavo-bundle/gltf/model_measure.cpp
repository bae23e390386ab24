#include "gltf/model_measure.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace content::gltf {
namespace {

// At most this many vertices of one mesh are placed (evenly spread).
constexpr size_t kMaxSampledVertices = 20000;
constexpr size_t kMaxSideName = 128;

// The side a node name is for ('l', 'r' or 0) and the name without it,
// lower case, with digits and separators dropped ("UpperArmL" -> 'l',
// "upperarm#"). The side is, first found: the word "left" or "right" (any
// case); a lone L or R between separators ("leg_joint_L_1", "hand.l");
// a capital L or R after a small letter or digit, at the end or before "_"
// ("UpperArmL", "Middle2L_end").
char SideOf(const std::string& name, std::string& stem) {
  // Bone names are short; a long one is not searched.
  if (name.size() > kMaxSideName) return 0;
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  const auto separator = [](char c) { return c == '_' || c == '.' || c == '-' || c == ' '; };
  std::string folded;
  for (const char c : name) folded += lower(c);
  size_t at = std::string::npos;
  size_t length = 0;
  char side = 0;
  for (const auto& [word, letter] : {std::pair<const char*, char>{"left", 'l'}, {"right", 'r'}}) {
    const size_t found = folded.find(word);
    if (found != std::string::npos && found < at) {
      at = found;
      length = std::string(word).size();
      side = letter;
    }
  }
  for (size_t i = 0; side == 0 && i < name.size(); ++i) {
    const char c = folded[i];
    if (c != 'l' && c != 'r') continue;
    const bool end = i + 1 == name.size();
    const bool token = (i == 0 || separator(name[i - 1])) && (end || separator(name[i + 1]));
    const bool suffix = (name[i] == 'L' || name[i] == 'R') && i > 0 &&
                        (std::islower(static_cast<unsigned char>(name[i - 1])) ||
                         std::isdigit(static_cast<unsigned char>(name[i - 1]))) &&
                        (end || name[i + 1] == '_');
    if (token || suffix) {
      at = i;
      length = 1;
      side = c;
    }
  }
  if (side == 0) return 0;
  const std::string marked = name.substr(0, at) + "#" + name.substr(at + length);
  stem.clear();
  for (const char c : marked) {
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '#') stem += lower(c);
  }
  return side;
}

void Grow(ModelMeasure& m, const engine::Vec3& p) {
  if (!m.hasGeometry) {
    m.min = m.max = p;
    m.hasGeometry = true;
    return;
  }
  m.min = glm::min(m.min, p);
  m.max = glm::max(m.max, p);
}

}  // namespace

ModelMeasure MeasureModel(const GltfImport& imp, const std::vector<int>& roots) {
  ModelMeasure out;
  const SceneGraph& graph = imp.graph();
  std::vector<int> nodes;
  for (const int r : roots) {
    for (size_t i = 0; i < graph.nodes().size(); ++i) {
      if (graph.IsUnder(static_cast<int>(i), r)) nodes.push_back(static_cast<int>(i));
    }
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());

  std::map<std::string, std::pair<int, int>> pairs;  // stem -> (left node, right node)
  for (const int n : nodes) {
    std::string stem;
    const char side = SideOf(graph.nodes()[static_cast<size_t>(n)].name, stem);
    if (side == 0) continue;
    auto& pair = pairs.try_emplace(stem, -1, -1).first->second;
    int& slot = side == 'l' ? pair.first : pair.second;
    if (slot == -1) slot = n;
  }

  for (const int n : nodes) {
    const tinygltf::Node& node = imp.model().nodes[static_cast<size_t>(n)];
    if (node.mesh < 0) continue;
    const int skin = node.skin < 0 ? -1 : node.skin;
    const ImportedMesh* mesh = imp.FindMesh(node.mesh, skin);
    if (mesh == nullptr || !mesh->built.mesh) continue;
    const engine::Mesh& m = *mesh->built.mesh;
    std::vector<engine::Mat4> skinning;
    if (skin >= 0) {
      const tinygltf::Skin& s = imp.model().skins[static_cast<size_t>(skin)];
      for (size_t j = 0; j < s.joints.size() && j < m.bindposes.size(); ++j) {
        const int joint = s.joints[j];
        const bool known = joint >= 0 && static_cast<size_t>(joint) < graph.nodes().size();
        skinning.push_back((known ? graph.WorldMatrix(joint) : engine::Mat4(1.0f)) * m.bindposes[j]);
      }
    }
    const engine::Mat4 world = graph.WorldMatrix(n);
    const size_t step = std::max<size_t>(1, m.vertices.size() / kMaxSampledVertices);
    for (size_t v = 0; v < m.vertices.size(); v += step) {
      const engine::Vec4 p(m.vertices[v], 1.0f);
      if (skinning.empty() || v >= m.boneWeights.size()) {
        Grow(out, engine::Vec3(world * p));
        continue;
      }
      engine::Vec4 sum(0.0f);
      float total = 0.0f;
      const engine::BoneWeight& w = m.boneWeights[v];
      for (int k = 0; k < 4; ++k) {
        const auto bone = static_cast<size_t>(w.boneIndex[static_cast<size_t>(k)]);
        const float weight = w.weight[static_cast<size_t>(k)];
        if (weight == 0.0f || bone >= skinning.size()) continue;
        sum += weight * (skinning[bone] * p);
        total += weight;
      }
      if (total > 0.0f) Grow(out, engine::Vec3(sum) / total);
    }
  }

  engine::Vec3 front(0.0f);
  engine::Vec3 eyes(0.0f);
  int eyePairs = 0;
  for (const auto& [stem, pair] : pairs) {
    if (pair.first < 0 || pair.second < 0) continue;
    const engine::Vec3 left(graph.WorldMatrix(pair.first)[3]);
    const engine::Vec3 right(graph.WorldMatrix(pair.second)[3]);
    front += glm::cross(engine::Vec3(0.0f, 1.0f, 0.0f), left - right);
    ++out.sidePairs;
    if (stem.find("eye") != std::string::npos) {
      eyes += 0.5f * (left + right);
      ++eyePairs;
    }
  }
  // Eyes sit in front of the middle of a head, whichever side a rig calls
  // left: where they stand out clearly, they tell the front.
  if (eyePairs > 0 && out.hasGeometry) {
    engine::Vec3 ahead = eyes / static_cast<float>(eyePairs) - 0.5f * (out.min + out.max);
    ahead.y = 0.0f;
    if (glm::length(ahead) > 0.05f * glm::length(out.Size())) front = ahead;
  }
  front.y = 0.0f;
  if (out.sidePairs > 0 && glm::length(front) > 1e-6f) {
    out.hasFacing = true;
    out.facing = glm::normalize(front);
  }
  return out;
}

}  // namespace content::gltf
