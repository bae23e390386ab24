// Mesh entries: a glTF mesh (and skin) of the source, under the entry's name.
#include "tool/packer_builders.h"

namespace content {

engine::Status Packer::BuildMesh(const AssetSpec& desc) {
  const engine::Result<const gltf::GltfImport*> imp = Gltf(desc);
  if (!imp) return imp.ToStatus();
  const engine::Result<const gltf::ImportedMesh*> m = SelectMesh(**imp, desc.fields);
  if (!m) return m.ToStatus();
  meshes_added_.insert(*m);
  return AddMesh(**m, desc.name.empty() ? (*m)->name : desc.name, desc.compression);
}

}  // namespace content
