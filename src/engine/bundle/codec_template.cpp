// Payloads of templates and scene templates (see docs/BUNDLE_FORMAT.md).
#include "codec_parts.h"

namespace engine::bundle {
namespace {

// Deeper node trees are refused (the decoder recurses per level).
constexpr int kMaxDepth = 128;
// The smallest encoded node and component, for count checks.
constexpr size_t kMinNodeBytes = 4 + 1 + 40 + 4 + 4;
constexpr size_t kMinComponentBytes = 4 + 1 + 6 * 4;

// Asset types a template may refer to; templates themselves are left out, so
// references cannot go round in a circle.
bool Referable(AssetType t) {
  return t != AssetType::Template && t != AssetType::SceneTemplate && t != AssetType::Manifest;
}

void EncodeVec4(ByteWriter& w, const float* v, int n) {
  for (int i = 0; i < n; ++i) w.F32(v[i]);
}

Status EncodeComponent(const ComponentDescription& c, ByteWriter& w) {
  w.String(c.type);
  w.U8(c.enabled ? 1 : 0);
  w.U32(static_cast<uint32_t>(c.numbers.size()));
  for (const auto& [k, v] : c.numbers) {
    w.String(k);
    w.F64(v);
  }
  w.U32(static_cast<uint32_t>(c.strings.size()));
  for (const auto& [k, v] : c.strings) {
    w.String(k);
    w.String(v);
  }
  w.U32(static_cast<uint32_t>(c.vectors.size()));
  for (const auto& [k, v] : c.vectors) {
    w.String(k);
    EncodeVec4(w, &v.x, 4);
  }
  w.U32(static_cast<uint32_t>(c.floatLists.size()));
  for (const auto& [k, v] : c.floatLists) {
    w.String(k);
    w.U32(static_cast<uint32_t>(v.size()));
    w.Array(v);
  }
  w.U32(static_cast<uint32_t>(c.assets.size()));
  for (const auto& [k, refs] : c.assets) {
    w.String(k);
    w.U32(static_cast<uint32_t>(refs.size()));
    for (const AssetReference& ref : refs) {
      if (ref.name.empty() || !Referable(ref.type)) {
        return Failure{c.type + "." + k + ": a reference must name a " +
                       (Referable(ref.type) ? "entry" : "non-template asset")};
      }
      w.U8(static_cast<uint8_t>(ref.type));
      w.String(ref.name);
    }
  }
  w.U32(static_cast<uint32_t>(c.nodes.size()));
  for (const auto& [k, paths] : c.nodes) {
    w.String(k);
    w.U32(static_cast<uint32_t>(paths.size()));
    for (const std::string& p : paths) w.String(p);
  }
  return {};
}

Status EncodeNode(const TemplateNode& n, ByteWriter& w) {
  w.String(n.name);
  w.U8(n.active ? 1 : 0);
  EncodeVec4(w, &n.localPosition.x, 3);
  w.F32(n.localRotation.x);
  w.F32(n.localRotation.y);
  w.F32(n.localRotation.z);
  w.F32(n.localRotation.w);
  EncodeVec4(w, &n.localScale.x, 3);
  w.U32(static_cast<uint32_t>(n.components.size()));
  for (const ComponentDescription& c : n.components) {
    if (Status encoded = EncodeComponent(c, w); !encoded) return encoded;
  }
  w.U32(static_cast<uint32_t>(n.children.size()));
  for (const TemplateNode& child : n.children) {
    if (Status encoded = EncodeNode(child, w); !encoded) return encoded;
  }
  return {};
}

bool Flag(ByteReader& r) {
  const uint8_t v = r.U8();
  if (v > 1) r.Fail("flag out of range");
  return v != 0;
}

// Inserts a decoded key once; a repeated key fails the reader.
template <class Map, class V>
void PutOnce(ByteReader& r, Map& map, std::string key, V&& value) {
  if (!r.ok()) return;
  if (key.empty()) {
    r.Fail("a setting without a name");
    return;
  }
  if (!map.emplace(std::move(key), std::forward<V>(value)).second) r.Fail("a setting is listed twice");
}

class TemplateDecoder {
 public:
  TemplateDecoder(ByteReader& r, ReferenceResolver& resolver, const std::string& name)
      : r_(r), resolver_(resolver), name_(name) {}

  void Node(TemplateNode& n, int depth) {
    if (depth > kMaxDepth) {
      r_.Fail("node tree deeper than " + std::to_string(kMaxDepth));
      return;
    }
    n.name = r_.String(kMaxKeyBytes);
    n.active = Flag(r_);
    for (int i = 0; i < 3; ++i) n.localPosition[i] = r_.F32();
    n.localRotation.x = r_.F32();
    n.localRotation.y = r_.F32();
    n.localRotation.z = r_.F32();
    n.localRotation.w = r_.F32();
    for (int i = 0; i < 3; ++i) n.localScale[i] = r_.F32();
    n.components.resize(r_.Count(kMinComponentBytes, "components"));
    for (ComponentDescription& c : n.components) {
      Component(c);
      if (!r_.ok()) return;
    }
    n.children.resize(r_.Count(kMinNodeBytes, "children"));
    for (TemplateNode& child : n.children) {
      Node(child, depth + 1);
      if (!r_.ok()) return;
    }
  }

 private:
  void Component(ComponentDescription& c) {
    c.type = r_.String(kMaxKeyBytes);
    c.enabled = Flag(r_);
    for (uint32_t i = 0, n = r_.Count(12, "numbers"); i < n && r_.ok(); ++i) {
      std::string k = r_.String(kMaxKeyBytes);
      PutOnce(r_, c.numbers, std::move(k), r_.F64());
    }
    for (uint32_t i = 0, n = r_.Count(8, "strings"); i < n && r_.ok(); ++i) {
      std::string k = r_.String(kMaxKeyBytes);
      PutOnce(r_, c.strings, std::move(k), r_.String());
    }
    for (uint32_t i = 0, n = r_.Count(20, "vectors"); i < n && r_.ok(); ++i) {
      std::string k = r_.String(kMaxKeyBytes);
      Vec4 v;
      for (int j = 0; j < 4; ++j) v[j] = r_.F32();
      PutOnce(r_, c.vectors, std::move(k), v);
    }
    for (uint32_t i = 0, n = r_.Count(8, "float lists"); i < n && r_.ok(); ++i) {
      std::string k = r_.String(kMaxKeyBytes);
      std::vector<float> v;
      r_.Array(v, r_.Count(sizeof(float), "floats"));
      PutOnce(r_, c.floatLists, std::move(k), std::move(v));
    }
    for (uint32_t i = 0, n = r_.Count(8, "asset settings"); i < n && r_.ok(); ++i) {
      std::string k = r_.String(kMaxKeyBytes);
      std::vector<AssetReference> refs(r_.Count(5, "asset references"));
      for (AssetReference& ref : refs) Reference(ref);
      PutOnce(r_, c.assets, std::move(k), std::move(refs));
    }
    for (uint32_t i = 0, n = r_.Count(8, "node settings"); i < n && r_.ok(); ++i) {
      std::string k = r_.String(kMaxKeyBytes);
      std::vector<std::string> paths(r_.Count(4, "node paths"));
      for (std::string& p : paths) p = r_.String(kMaxKeyBytes);
      PutOnce(r_, c.nodes, std::move(k), std::move(paths));
    }
  }

  void Reference(AssetReference& ref) {
    const uint8_t code = r_.U8();
    ref.name = r_.String(kMaxKeyBytes);
    if (!r_.ok()) return;
    const auto type = AssetTypeFromCode(code);
    if (!type || !Referable(*type) || ref.name.empty()) {
      r_.Fail("a reference to an asset of type " + std::to_string(code) + " named '" + ref.name + "'");
      return;
    }
    ref.type = *type;
    ReferenceResolver::Result res = resolver_.Resolve(ref.name, ref.type, name_);
    if (res.failed) {
      r_.Fail("referenced " + std::string(AssetTypeName(ref.type)) + " '" + ref.name + "' failed to load");
      return;
    }
    ref.asset = std::move(res.asset);
  }

  ByteReader& r_;
  ReferenceResolver& resolver_;
  const std::string& name_;
};

}  // namespace

Status EncodeTemplate(const Template& t, ByteWriter& w) {
  w.U32(static_cast<uint32_t>(t.roots.size()));
  for (const TemplateNode& root : t.roots) {
    if (Status encoded = EncodeNode(root, w); !encoded) return encoded;
  }
  return {};
}

std::shared_ptr<Asset> DecodeTemplate(std::string name, AssetType type, ByteReader& r, ReferenceResolver& resolver) {
  auto t = std::make_shared<Template>(std::move(name), type);
  TemplateDecoder decoder(r, resolver, t->Name());
  t->roots.resize(r.Count(kMinNodeBytes, "root nodes"));
  for (TemplateNode& root : t->roots) {
    decoder.Node(root, 1);
    if (!r.ok()) return nullptr;
  }
  if (!r.ok()) return nullptr;
  if (const engine::Status valid = t->Validate(); !valid) {
    r.Fail(valid.Error());
    return nullptr;
  }
  return t;
}

}  // namespace engine::bundle
