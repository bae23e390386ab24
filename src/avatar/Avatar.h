// An avatar: a base model (skeleton, body, head), up to three mesh parts
// (hair, cloth, glasses), a cloth material, face and body textures read from
// files, and a face shape, assembled from a list of asset folders.
//
// Everything loads through the resource manager. LoadModel releases what the
// previous load left, reads each folder's avatarParts.json (and the face
// folder's config.json), asks for the skin shader, then for the base model;
// when the base model arrives the body is merged, the head gets its own mesh,
// and five steps run (hair, cloth, material, glasses, textures). When the
// fifth step is counted the face shape is applied, the model moves from
// (999999, 0, 0) to the origin and the finish callback fires once.
//
// Ownership: the avatar holds every instance and material it was handed and
// gives them back through the resource manager in OnRelease (the skin shader
// too), and owns the head mesh copy and the textures it made. Requests still
// on their way when OnRelease runs (or when a new LoadModel starts, or the
// avatar is destroyed) are given back on arrival and change nothing. The
// avatar is reused: a plain object, neither copied nor moved. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "avatar/AvatarData.h"
#include "avatar/AvatarShape.h"
#include "core/Delegate.h"
#include "core/ParamData.h"
#include "engine/assets/material.h"
#include "engine/assets/mesh.h"
#include "engine/assets/shader.h"
#include "engine/assets/skinned_mesh_renderer.h"
#include "engine/assets/texture2d.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "resources/ResObject.h"

namespace tavo {

// Takes the ParamData given to LoadModel (nullptr when none was given; valid
// for the call only).
using AvatarLoadFinishCallBack = Delegate<void(const ParamData*)>;
// A part or material swap is done.
using AvatarChangeCallBack = Delegate<void()>;
// Takes the skin shader as it arrives, before the base model is asked for.
using SkinShaderSink = void (*)(const std::shared_ptr<engine::Shader>& shader);

class Avatar {
 public:
  // What the avatar holds for one part name.
  struct PartCache {
    // The piece's instance, or none.
    engine::Handle<engine::GameObject> _mesh;
    // The material loaded for the piece, or none.
    std::shared_ptr<engine::Material> _material;
    // The piece's skinned mesh renderer.
    engine::Handle<engine::SkinnedMeshRenderer> _render;
    // The instance as handed out, given back even when it was destroyed
    // with its scene.
    ResObject _handOut;
  };

  static constexpr int32_t MAX_PROGRESS = 5;
  // The face-shape tables (AvatarShape.h).
  static constexpr const std::array<std::string_view, 71>& m_bsNameAll = kFaceShapeNames;
  static constexpr const std::array<std::string_view, 16>& _boneNames = kFaceBoneNames;

  // Where every avatar's skin shader goes (the render quality profile). The
  // module's root sets it once at start-up, on the main thread; it does not
  // change afterwards.
  static void SetSkinShaderSink(SkinShaderSink sink);

  Avatar();
  ~Avatar();
  Avatar(const Avatar&) = delete;
  Avatar& operator=(const Avatar&) = delete;

  // Loads a whole avatar from its asset folders (each ending with a
  // separator). Absent `assetURLs`: nothing happens. The callback fires once,
  // after the fifth step; a folder file that cannot be read or parsed stops
  // the load with an error line and no callback.
  void LoadModel(const std::vector<std::string>* assetURLs, std::string_view material, std::string_view decorationUrl,
                 const AvatarLoadFinishCallBack& loadFinishCallBack, const ParamData* paramData);

  // Part swaps: DoChangeMesh with the piece "head", "hair", "cloth", "glasses",
  // or any part name.
  void ChangeHead(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                  const AvatarChangeCallBack& callback);
  void ChangeHair(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                  const AvatarChangeCallBack& callback);
  void ChangeCloth(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                   const AvatarChangeCallBack& callback);
  void ChangeGlasses(std::string_view name, std::string_view abName, std::string_view abFolderPath,
                     const AvatarChangeCallBack& callback);
  void ChangeMesh(std::string_view part, std::string_view name, std::string_view abName,
                  std::string_view abFolderPath, const AvatarChangeCallBack& callback);
  // Replaces the material of one part.
  void ChangeMaterial(std::string_view part, std::string_view name, std::string_view abName,
                      std::string_view abFolderPath, const AvatarChangeCallBack& callback);

  // Downloads an image and puts it, as main texture, on the first material of
  // the base model's child `part` whose name contains `materialName`; then
  // counts one load step. Run it on a component (Component::StartRoutine).
  engine::Routine LoadTexture(std::string url, std::string part, std::string materialName);

  // The text of a JSON file named by a path or file URL (percent-decoded,
  // "file://" removed). Fails with the reason when it cannot be read.
  engine::Result<std::string> StreamReaderJsonFromPath(std::string_view url);

  // Releases everything the avatar holds; it stays usable.
  void OnRelease();

  // Face shaping (AvatarFaceShape.cpp).
  // Reads config.json; false (with an error line naming the file) when it
  // cannot be read or parsed, and then nothing changed.
  bool UpdateBoneData(std::string_view jsonPath);
  // Bone offsets, bone rotations, then the baked weights.
  void UpdateFaceShape();
  // The bone passes over a flat array (x, y, z of bone i at 3i..3i+2) on the
  // bones of the head renderer; "Neck" and "Head" are left alone.
  void UpdateBonesOffset(std::span<const float> data);
  void UpdateBonesByAxis(std::span<const float> data);
  // Bakes the weights (table order) into the avatar's own head mesh; weights
  // below 0.01 and shapes the mesh lacks are skipped.
  void TestBlendShape(std::span<const float> shape);
  // Sets the weights (× 100) as live blend-shape weights instead.
  void SetFaceBlendShape(std::span<const float> shape);

  // Body and skin (AvatarBody.cpp).
  // Merges the visible body pieces under "BodyCull" into one skinned mesh
  // with the material "body_sss_m" made from the skin shader.
  void CombineBody();
  // Hides the body pieces named in the hide map.
  void HideBody();
  // Gives the head renderer its own copy of its mesh (cacheHeadMesh).
  void ChangeHead();
  // Puts the face and body textures read from files on the skin materials,
  // then counts one load step. The files are read and decoded on a worker;
  // the textures go on, and the step counts, at the Poll() after (not once
  // the avatar was released). An empty path leaves that texture alone; a
  // file that cannot be read or decoded is logged and left out. With a
  // `textureFolder` the files must lie inside it, links included
  // (engine/io/files_beneath.h): their names come from the folder's content.
  void ChangeMainTexture(std::string_view faceUrl, std::string_view bodyUrl, std::string_view textureFolder = {});
  // The whole file named by a path or file URL, inside `folder` unless it is
  // empty; nothing, with the reason in `error`, when it cannot be read.
  static engine::Result<std::vector<uint8_t>> ReadTexture(std::string_view folder, std::string_view path);

  // The head's skinned mesh renderer (the base model's child "head"), or nullptr.
  engine::SkinnedMeshRenderer* HeadRenderer() const;

  // The instantiated base model, or none; callers place and animate it after
  // the finish callback.
  engine::Handle<engine::GameObject> _baseModel;
  // The description of the current load.
  std::shared_ptr<AvatarData> _data;
  // Finished load steps.
  int32_t _progress = 0;
  AvatarLoadFinishCallBack _loadFinishCallBack;
  std::optional<ParamData> _paramData;
  std::map<std::string, PartCache, std::less<>> _partCacheMap;
  // Textures made from the face and body images; owned.
  std::shared_ptr<engine::Texture2D> cacheHeadFaceTexture;
  std::shared_ptr<engine::Texture2D> cacheHeadBodyTexture;
  std::shared_ptr<engine::Texture2D> cacheBodyBodyTexture;
  // The avatar's own copy of the head mesh; owned.
  std::shared_ptr<engine::Mesh> cacheHeadMesh;
  // The skin shader "Skin_SSS", held through the resource manager.
  std::shared_ptr<engine::Shader> cacheShader;
  // Face-shape buffers: the 71 weights, the 16 offset and rotation arrays as
  // read, the same as flat x, y, z triples, and the last rotation vector.
  std::vector<float> shapList;
  std::vector<std::vector<float>> bonePosList;
  std::vector<std::vector<float>> boneRoaList;
  std::array<float, 48> bonePostList_1{};
  std::array<float, 48> boneRoaList_1{};
  engine::Vec3 cacheOffset{0.0f};

 private:
  struct Life;
  // For a hand-back that comes later: the avatar, while it lives and was not
  // released since; else nullptr.
  std::function<Avatar*()> StillHere() const;

  void DoLoadModel(std::shared_ptr<AvatarData> data, const AvatarLoadFinishCallBack& callback,
                   const std::optional<ParamData>& record);
  void OnBaseModelLoaded(const ResObject& model);
  void DoChangeMesh(std::string_view part, std::string_view name, std::string_view abName,
                    std::string_view abFolderPath, const AvatarChangeCallBack& callback);
  void DoChangeMaterial(std::string_view part, std::string_view name, std::string_view abName,
                        std::string_view abFolderPath, const AvatarChangeCallBack& callback);
  void UpdateProgress();
  // Reads every folder's files into `data`; false when one cannot be read.
  bool ReadFolders(const std::vector<std::string>& assetURLs, AvatarData& data);
  // Gives a part instance back, detached from the base model's dynamics.
  void ReleasePartMesh(PartCache& cache);
  void ResetFaceShape();
  // A resource-manager callback that runs `onArrival` only while this load
  // is current; otherwise it gives the delivered object back.
  template <class F>
  auto Guarded(int32_t intType, F onArrival);

  // The base model as handed out (see PartCache::_handOut).
  ResObject baseModelHandOut_;
  // Shared with the callbacks in flight, which check it before touching the avatar.
  std::shared_ptr<Life> life_;
  static inline SkinShaderSink skinShaderSink = nullptr;
};

}  // namespace tavo
