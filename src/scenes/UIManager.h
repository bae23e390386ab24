// The panel manager: opens panels by type under the layers of the UI root
// "UISystem/Canvas/uiRoot/" (Bottom, Panel, Top, Loading, NetError), keeps the
// open ones in a stack, and closes them by type or all at once.
//
// A panel is a template loaded through the resource manager by its path
// (type 1); each open panel is one instance, given back (destroyed) through
// the resource manager when it closes. A panel closed while its template is
// still loading is given back as soon as it arrives. One panel of each type is
// open at a time. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "frame/Singleton.h"
#include "scenes/EnumUIType.h"

namespace engine {
class GameObject;
}

namespace tavo {

// The UI root the first scene builds, and its layers, bottom to top.
inline constexpr std::string_view kUIRootPath = "UISystem/Canvas/uiRoot/";
inline constexpr std::array<std::string_view, 5> kUILayers = {"Bottom", "Panel", "Top", "Loading", "NetError"};

// Called with the panel once it is open.
using PanelOpenedCallBack = std::function<void(engine::GameObject*)>;

class UIManager : public Singleton<UIManager> {
 public:
  UIManager();
  ~UIManager() override;

  // Forgets every open and loading panel and empties the stack (the panel
  // objects themselves are left alone); registers the panel components.
  void Init() override;

  // Opens the panel of `type` (an open one moves to the top of the stack);
  // `onOpened` runs once it is open. An unknown type or a missing layer is
  // logged and opens nothing.
  void OpenPanel(EnumUIType type, PanelOpenedCallBack onOpened = {});
  // Closes the panel of `type`, open or still loading; nothing when neither.
  void ClosePanel(EnumUIType type);
  void CloseAllPanel();

  // The open panel of a type, or nullptr.
  engine::GameObject* GetPanel(EnumUIType type) const;
  bool IsLoading(EnumUIType type) const;
  // The open panels, bottom of the stack first.
  std::vector<EnumUIType> OpenPanels() const;

  // The template path and the layer of a panel type; empty for an unknown type.
  static std::string_view PanelPath(EnumUIType type);
  static std::string_view PanelLayer(EnumUIType type);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavo
