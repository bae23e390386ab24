#include "engine/assets/animator.h"

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {

void Animator::SetRuntimeAnimatorController(std::shared_ptr<RuntimeAnimatorController> controller) {
  controller_ = std::move(controller);
  clip_.reset();
  targets_.clear();
  state_.clear();
  time_ = 0.0f;
  needs_default_ = true;
}

bool Animator::HasState(std::string_view stateName) const { return controller_ && controller_->HasState(stateName); }

void Animator::Play(std::string_view stateName, float normalizedTime) {
  if (!HasState(stateName)) {
    Log::Warning("Animator.Play: state '" + std::string(stateName) + "' could not be found");
    return;
  }
  needs_default_ = false;
  state_ = std::string(stateName);
  clip_ = controller_->ClipForState(state_);
  time_ = clip_ ? normalizedTime * clip_->length : 0.0f;
  Bind();
  Sample();
}

void Animator::Start() {
  if (needs_default_ && controller_ && !controller_->DefaultState().empty()) {
    Play(std::string(controller_->DefaultState()));
  }
  needs_default_ = false;
}

void Animator::Update() {
  if (needs_default_) Start();
  if (!controller_ || state_.empty()) return;
  // An override set while the state plays takes effect at once.
  std::shared_ptr<AnimationClip> clip = controller_->ClipForState(state_);
  if (clip != clip_) {
    clip_ = std::move(clip);
    Bind();
  }
  if (!clip_) return;
  time_ += Application::DeltaTime() * speed * controller_->StateSpeed(state_);
  Sample();
}

void Animator::Bind() {
  targets_.clear();
  shapeTargets_.clear();
  if (!clip_) return;
  targets_.reserve(clip_->curves.size());
  Transform* root = transform();
  for (const TransformCurve& curve : clip_->curves) {
    targets_.emplace_back(curve.path.empty() ? root : root->Find(curve.path));
  }
  shapeTargets_.reserve(clip_->blendShapeCurves.size());
  for (const BlendShapeCurve& curve : clip_->blendShapeCurves) {
    Transform* target = curve.path.empty() ? root : root->Find(curve.path);
    ShapeTarget& shape = shapeTargets_.emplace_back();
    if (target != nullptr) shape.renderer = target->gameObject()->GetComponent<SkinnedMeshRenderer>();
  }
}

void Animator::Sample() {
  if (!clip_) return;
  const float t = clip_->WrapTime(time_);
  const float scale = scalePositions ? positionScale : 1.0f;
  for (size_t i = 0; i < targets_.size() && i < clip_->curves.size(); ++i) {
    Transform* target = targets_[i].Get();
    if (target == nullptr) continue;
    const SampledPose pose = AnimationClip::SampleCurve(clip_->curves[i], t);
    if (pose.hasPosition) target->localPosition = scale == 1.0f ? pose.position : pose.position * scale;
    if (pose.hasRotation) target->localRotation = pose.rotation;
    if (pose.hasScale) target->localScale = pose.scale;
  }
  for (size_t i = 0; i < shapeTargets_.size() && i < clip_->blendShapeCurves.size(); ++i) {
    ShapeTarget& shape = shapeTargets_[i];
    SkinnedMeshRenderer* renderer = shape.renderer.Get();
    if (renderer == nullptr) continue;
    const Mesh* mesh = renderer->sharedMesh().get();
    if (mesh != shape.mesh) {
      shape.mesh = mesh;
      shape.index = mesh != nullptr ? mesh->GetBlendShapeIndex(clip_->blendShapeCurves[i].blendShape) : -1;
    }
    if (shape.index >= 0) renderer->SetBlendShapeWeight(shape.index, AnimationClip::SampleWeight(clip_->blendShapeCurves[i], t));
  }
}

}  // namespace engine
