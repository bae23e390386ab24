// Engine objects and the handles that can tell when an object is gone.
//
// Every engine object (scene object, component, asset) has a name and an
// instance id. Owners hold objects by std::unique_ptr (scene objects,
// components) or std::shared_ptr (assets); everyone else holds a Handle<T>,
// which reads as empty from the moment the object is destroyed, even while its
// memory is still kept for the end of the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;

// Shared between an object and all handles to it; `object` is cleared when the
// object is destroyed.
struct ObjectLife {
  Object* object = nullptr;
};

class Object {
 public:
  explicit Object(std::string name = {});
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int32_t InstanceId() const { return instance_id_; }
  bool Destroyed() const { return life_->object == nullptr; }

  const std::shared_ptr<ObjectLife>& Life() const { return life_; }

  // Marks the object as destroyed: every handle to it reads as empty from now
  // on. Scene objects go through GameObject::Destroy instead; assets are
  // invalidated this way and freed when their last owner lets go.
  void Invalidate() { MarkDestroyed(); }

 protected:
  // Marks the object as destroyed: every handle to it reads as empty from now on.
  void MarkDestroyed() { life_->object = nullptr; }

 private:
  std::string name_;
  int32_t instance_id_;
  std::shared_ptr<ObjectLife> life_;
};

// A non-owning reference to an engine object of type T that compares as empty
// once the object was destroyed. Handles are cheap to copy and main-thread only.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) {
    if (object != nullptr && !object->Destroyed()) life_ = object->Life();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : Handle(other.Get()) {}

  T* Get() const {
    if (!life_ || life_->object == nullptr) return nullptr;
    return static_cast<T*>(life_->object);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { life_.reset(); }

  friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  std::shared_ptr<ObjectLife> life_;
};

// Checked downcast of a handle; empty when the object is not a U.
template <class U, class T>
Handle<U> HandleCast(const Handle<T>& h) {
  return Handle<U>(dynamic_cast<U*>(h.Get()));
}

}  // namespace engine
