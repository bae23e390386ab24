// Lazily created single instances of plain manager classes.
//
// Instance() creates T on first read and calls its Init() once; instances
// live for the run and are reset by their own release operations. First read
// on the main thread: no lock is taken.
#pragma once

#include <memory>

namespace tavo {

template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (!_Instance) {
      _Instance.reset(new T());
      _Instance->Init();
    }
    return *_Instance;
  }
  virtual ~Singleton() = default;
  virtual void Init() {}

 protected:
  Singleton() = default;

 private:
  static inline std::unique_ptr<T> _Instance;
};

}  // namespace tavo
