#include "gltf/template_builder.h"

#include <algorithm>
#include <set>

namespace content::gltf {
namespace {

class Builder {
 public:
  Builder(const GltfImport& imp, const TemplateRequest& request, BuiltTemplate& out)
      : imp_(imp), graph_(imp.graph()), request_(request), out_(out) {}

  engine::Status Run() {
    auto asset = std::make_shared<engine::Template>(request_.name, request_.type);
    if (request_.node >= 0) {
      if (request_.type != engine::AssetType::Template || static_cast<size_t>(request_.node) >= graph_.nodes().size()) {
        return engine::Failure{"node " + std::to_string(request_.node) + " does not exist"};
      }
      base_ = request_.node;
      prefix_ = graph_.nodes()[static_cast<size_t>(base_)].name;
      roots_ = {request_.node};
    } else {
      if (request_.scene < 0 || request_.scene >= graph_.SceneCount()) {
        return engine::Failure{"scene " + std::to_string(request_.scene) + " does not exist"};
      }
      roots_ = graph_.SceneRoots(request_.scene);
      if (request_.type == engine::AssetType::Template) prefix_ = request_.name;
    }

    for (const int n : imp_.springs().ChainStarts(imp_.model())) chain_starts_.insert(n);
    std::vector<engine::TemplateNode> nodes;
    for (const int r : roots_) {
      engine::TemplateNode node;
      if (engine::Status built = Node(r, node); !built) return built;
      nodes.push_back(std::move(node));
    }
    if (request_.node < 0 && request_.type == engine::AssetType::Template) {
      engine::TemplateNode root;
      root.name = request_.name;
      root.children = std::move(nodes);
      asset->roots.push_back(std::move(root));
    } else {
      asset->roots = std::move(nodes);
    }
    if (const engine::Status valid = asset->Validate(); !valid) {
      return engine::Failure{valid.Error()};
    }
    out_.asset = std::move(asset);
    return {};
  }

 private:
  // The template path of a glTF node inside this template.
  std::string Path(int node) const {
    const std::string rel = graph_.RelativePath(base_, node);
    if (prefix_.empty()) return rel;
    return rel.empty() ? prefix_ : prefix_ + "/" + rel;
  }

  bool Inside(int node) const {
    return std::any_of(roots_.begin(), roots_.end(), [&](int r) { return graph_.IsUnder(node, r); });
  }

  void UseMaterial(int material) {
    if (std::find(out_.materials.begin(), out_.materials.end(), material) == out_.materials.end()) {
      out_.materials.push_back(material);
    }
  }

  engine::AssetReference Reference(engine::AssetType type, std::string name) {
    engine::AssetReference ref;
    ref.type = type;
    ref.name = std::move(name);
    return ref;
  }

  // The deepest node that has every joint below it (or is one).
  int CommonAncestor(const std::vector<int>& joints) const {
    int candidate = joints.front();
    while (candidate != -1) {
      const bool all = std::all_of(joints.begin(), joints.end(), [&](int j) { return graph_.IsUnder(j, candidate); });
      if (all) return candidate;
      candidate = graph_.nodes()[static_cast<size_t>(candidate)].parent;
    }
    return -1;
  }

  engine::Status Renderers(int index, engine::TemplateNode& node) {
    const tinygltf::Node& n = imp_.model().nodes[static_cast<size_t>(index)];
    const int skin = n.skin < 0 ? -1 : n.skin;
    const ImportedMesh* mesh = imp_.FindMesh(n.mesh, skin);
    if (mesh == nullptr || !mesh->built.mesh) {
      return engine::Failure{"node '" + node.name + "' shows a mesh that could not be imported" +
              (mesh != nullptr ? ": " + mesh->error : "")};
    }
    if (std::find(out_.meshes.begin(), out_.meshes.end(), mesh) == out_.meshes.end()) out_.meshes.push_back(mesh);

    std::vector<engine::AssetReference> materials;
    for (const int m : mesh->built.materials) {
      const int material = m >= 0 && m < imp_.MaterialCount() ? m : -1;
      UseMaterial(material);
      materials.push_back(Reference(engine::AssetType::Material, request_.materialName(material)));
    }
    const engine::AssetReference meshRef = Reference(engine::AssetType::Mesh, request_.meshName(*mesh));

    const bool skinned = skin >= 0;
    if (!skinned && mesh->built.mesh->BlendShapeCount() == 0) {
      engine::ComponentDescription filter;
      filter.type = "MeshFilter";
      filter.assets["mesh"] = {meshRef};
      engine::ComponentDescription renderer;
      renderer.type = "MeshRenderer";
      renderer.assets["materials"] = std::move(materials);
      node.components.push_back(std::move(filter));
      node.components.push_back(std::move(renderer));
      return {};
    }

    engine::ComponentDescription smr;
    smr.type = "SkinnedMeshRenderer";
    smr.assets["mesh"] = {meshRef};
    smr.assets["materials"] = std::move(materials);
    if (skinned) {
      const tinygltf::Skin& s = imp_.model().skins[static_cast<size_t>(skin)];
      std::vector<std::string> bones;
      for (const int j : s.joints) {
        if (j < 0 || static_cast<size_t>(j) >= graph_.nodes().size() || !Inside(j)) {
          return engine::Failure{"node '" + node.name + "': skin joint " + std::to_string(j) + " lies outside the template"};
        }
        bones.push_back(Path(j));
      }
      smr.nodes["bones"] = std::move(bones);
      int rootBone = s.skeleton;
      if (rootBone < 0 || static_cast<size_t>(rootBone) >= graph_.nodes().size() || !Inside(rootBone)) {
        rootBone = CommonAncestor(s.joints);
      }
      if (rootBone >= 0 && Inside(rootBone)) smr.nodes["rootBone"] = {Path(rootBone)};
    }
    std::vector<float> weights = mesh->built.defaultWeights;
    if (n.weights.size() == weights.size()) {
      for (size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<float>(n.weights[i] * 100.0);
    }
    if (std::any_of(weights.begin(), weights.end(), [](float w) { return w != 0.0f; })) {
      smr.floatLists["blendShapeWeights"] = std::move(weights);
    }
    node.components.push_back(std::move(smr));
    return {};
  }

  // A spring chain's settings on the joint where they start, and the
  // colliders the node carries.
  void Springs(int index, engine::TemplateNode& node) {
    const SpringImport& springs = imp_.springs();
    if (chain_starts_.contains(index)) {
      const SpringChainSettings& s = springs.settings.at(index);
      engine::ComponentDescription chain;
      chain.type = "SpringBoneChain";
      chain.numbers["stiffness"] = s.stiffness;
      chain.numbers["damping"] = s.damping;
      chain.numbers["hitRadius"] = s.hitRadius;
      chain.vectors["gravity"] = engine::Vec4(s.gravity, 0.0f);
      std::vector<std::string> colliders;
      for (const int c : s.colliders) {
        const int at = springs.colliders[static_cast<size_t>(c)].node;
        if (!Inside(at)) continue;
        if (std::find(colliders.begin(), colliders.end(), Path(at)) == colliders.end()) colliders.push_back(Path(at));
      }
      if (!colliders.empty()) chain.nodes["colliders"] = std::move(colliders);
      node.components.push_back(std::move(chain));
    }
    for (const SpringCollider& c : springs.colliders) {
      if (c.node != index) continue;
      engine::ComponentDescription collider;
      collider.type = "SpringBoneCollider";
      collider.numbers["radius"] = c.radius;
      collider.vectors["offset"] = engine::Vec4(c.offset, 0.0f);
      if (c.capsule) collider.vectors["tail"] = engine::Vec4(c.tail, 0.0f);
      node.components.push_back(std::move(collider));
    }
  }

  engine::Status Node(int index, engine::TemplateNode& node) {
    const NodeInfo& info = graph_.nodes()[static_cast<size_t>(index)];
    node.name = info.name;
    node.localPosition = info.position;
    node.localRotation = info.rotation;
    node.localScale = info.scale;
    if (imp_.model().nodes[static_cast<size_t>(index)].mesh >= 0) {
      if (engine::Status shown = Renderers(index, node); !shown) return shown;
    }
    Springs(index, node);
    for (const int c : info.children) {
      engine::TemplateNode child;
      if (engine::Status built = Node(c, child); !built) return built;
      node.children.push_back(std::move(child));
    }
    return {};
  }

  const GltfImport& imp_;
  const SceneGraph& graph_;
  const TemplateRequest& request_;
  BuiltTemplate& out_;
  int base_ = -1;
  std::string prefix_;
  std::vector<int> roots_;
  std::set<int> chain_starts_;
};

}  // namespace

engine::Status BuildTemplate(const GltfImport& imp, const TemplateRequest& request, BuiltTemplate& out) {
  out = BuiltTemplate{};
  Builder builder(imp, request, out);
  return builder.Run();
}

}  // namespace content::gltf
