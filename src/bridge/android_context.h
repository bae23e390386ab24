// What an Android host hands over before TavoModule.create, through
// TavoModule.setAndroidContext: its asset manager, through which the module
// reads the APK's "assets/" entries (the app package), and the Surface the
// renderer draws to. Main thread.
#pragma once

#include <memory>

namespace tavo::bridge {

// Releases a native window taken below (ANativeWindow_release on Android).
struct NativeWindowRelease {
  void operator()(void* window) const;
};
using NativeWindowHandle = std::unique_ptr<void, NativeWindowRelease>;

// The window given with the last setAndroidContext, handed to the caller
// (empty when none was given): the renderer keeps its own reference to it.
NativeWindowHandle TakeAndroidWindow();

}  // namespace tavo::bridge
