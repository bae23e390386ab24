// Mesh entries: a glTF mesh (and skin) of the source, under the entry's name.
#include "tool/packer_builders.h"

namespace content {

bool Packer::BuildMesh(const AssetSpec& desc, std::string& error) {
  const gltf::GltfImport* imp = Gltf(desc, error);
  const gltf::ImportedMesh* m = imp ? SelectMesh(*imp, desc.fields, error) : nullptr;
  if (m == nullptr) return false;
  meshes_added_.insert(m);
  return AddMesh(*m, desc.name.empty() ? m->name : desc.name, desc.compression, error);
}

}  // namespace content
