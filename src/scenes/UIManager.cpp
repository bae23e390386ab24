/*
 * Opens panels as instances loaded asynchronously, tracking each type first as loading and then as
 * open. OpenPanel records a numbered request before it starts the load; Arrived accepts the
 * instance only if that request still stands, parents it under its layer and runs the waiting
 * callbacks. ClosePanel works by removing the record, so an arrival without one is given back at
 * once. The open map and the stack must hold the same types, which is why both are changed
 * together.
 */
#include "scenes/UIManager.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/game_object.h"
#include "frame/ClientLog.h"
#include "resources/ResourceMgr.h"
#include "scenes/LoadingPanel.h"

namespace tavo {
namespace {

struct PanelInfo {
  EnumUIType type;
  std::string_view path;   // the template's resource name (and bundle)
  std::string_view layer;  // one of kUILayers
};

// A panel type exists only through its row here: without one, OpenPanel logs an error and loads
// nothing.
constexpr PanelInfo kPanels[] = {
    {EnumUIType::LOADING, "LoadingPanel", "Loading"},
    {EnumUIType::CREATEPLAYER, "CreatePlayerPanel", "Panel"},
    {EnumUIType::CHATROOM, "ChatRoomPanel", "Panel"},
};

const PanelInfo* FindPanel(EnumUIType type) {
  for (const PanelInfo& p : kPanels) {
    if (p.type == type) return &p;
  }
  return nullptr;
}

std::string TypeText(EnumUIType type) { return std::to_string(static_cast<int32_t>(type)); }

}  // namespace

struct UIManager::Impl {
  struct Loading {
    // Tells a late arrival apart from a newer request of the same type.
    uint64_t ticket = 0;
    std::vector<PanelOpenedCallBack> callbacks;
  };
  std::map<EnumUIType, ResObject> open;  // the instances handed out
  std::map<EnumUIType, Loading> loading;
  std::vector<EnumUIType> stack;  // open panels, top last
  // Starts at 1, so no issued ticket equals the default 0 of a fresh Loading.
  uint64_t nextTicket = 1;

  void RemoveFromStack(EnumUIType type) { stack.erase(std::remove(stack.begin(), stack.end(), type), stack.end()); }
  void Arrived(EnumUIType type, uint64_t ticket, const ResObject& obj);
};

UIManager::UIManager() : impl_(std::make_unique<Impl>()) {}
UIManager::~UIManager() = default;

// The ticket counter is deliberately not part of the reset: a load begun before Init still carries
// an old number and cannot match a request made after it.
void UIManager::Init() {
  impl_->open.clear();
  impl_->loading.clear();
  impl_->stack.clear();
  LoadingPanel::Register();
}

std::string_view UIManager::PanelPath(EnumUIType type) {
  const PanelInfo* p = FindPanel(type);
  return p != nullptr ? p->path : std::string_view{};
}

std::string_view UIManager::PanelLayer(EnumUIType type) {
  const PanelInfo* p = FindPanel(type);
  return p != nullptr ? p->layer : std::string_view{};
}

void UIManager::OpenPanel(EnumUIType type, PanelOpenedCallBack onOpened) {
  const PanelInfo* info = FindPanel(type);
  if (info == nullptr) {
    ClientLog::Instance().LogError("UIManager: no panel of type " + TypeText(type));
    return;
  }
  Impl& m = *impl_;
  auto open = m.open.find(type);
  // An entry can outlive its object, so being in the map is not enough; the object must still
  // exist.
  if (open != m.open.end() && open->second.gameObject() != nullptr) {
    // Removed before it is pushed again, so a type stands in the stack once.
    m.RemoveFromStack(type);
    m.stack.push_back(type);
    if (onOpened) onOpened(open->second.gameObject());
    return;
  }
  if (open != m.open.end()) ClosePanel(type);  // destroyed by someone else: give it back, load anew
  auto loading = m.loading.find(type);
  // A second request during the load adds its callback to the first one's record, so one instance
  // serves both.
  if (loading != m.loading.end()) {
    if (onOpened) loading->second.callbacks.push_back(std::move(onOpened));
    return;
  }
  Impl::Loading& record = m.loading[type];
  record.ticket = m.nextTicket++;
  if (onOpened) record.callbacks.push_back(std::move(onOpened));
  Impl* self = impl_.get();
  // Copied out along with the record already in the map, so Arrived can find its request however
  // soon the handler runs.
  const uint64_t ticket = record.ticket;
  ResourceMgr::Instance().LoadResourceAsync(
      info->path, TypeInts::GameObject,
      FinishLoadObjectHandler::FromCallable(
          [self, type, ticket](ResObject obj, const ParamData*) { self->Arrived(type, ticket, obj); }));
}

void UIManager::Impl::Arrived(EnumUIType type, uint64_t ticket, const ResObject& obj) {
  auto it = loading.find(type);
  // Example: open (ticket 1), close, open again (ticket 2). The first arrival finds a record with
  // ticket 2 and is given back; the second matches and opens.
  if (it == loading.end() || it->second.ticket != ticket) {
    // Closed (or reset) while loading: nobody wants this instance.
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::GameObject);
    return;
  }
  // The callbacks are moved out and the record erased before anything runs, so a callback may open
  // or close this same type without disturbing the loop below.
  std::vector<PanelOpenedCallBack> callbacks = std::move(it->second.callbacks);
  loading.erase(it);
  engine::GameObject* panel = obj.gameObject();
  const std::string layerPath = std::string(kUIRootPath) + std::string(PanelLayer(type));
  engine::GameObject* layer = engine::GameObject::Find(layerPath);
  if (panel == nullptr || layer == nullptr) {
    ClientLog::Instance().LogError("UIManager: panel " + std::string(PanelPath(type)) + " cannot open: " +
                                   (panel == nullptr ? "its template gave no object" : "no layer " + layerPath));
    // On this path the waiting callbacks are dropped without being called, and the type is neither
    // open nor loading, so a later OpenPanel starts afresh.
    ResourceMgr::Instance().UnLoadResource(obj, TypeInts::GameObject);
    return;
  }
  panel->transform()->SetParent(layer->transform(), false);
  open[type] = obj;
  stack.push_back(type);
  for (const auto& callback : callbacks) {
    if (callback) callback(panel);
  }
}

void UIManager::ClosePanel(EnumUIType type) {
  Impl& m = *impl_;
  // This alone cancels a running load: its arrival no longer finds a record and gives the instance
  // back.
  m.loading.erase(type);
  auto it = m.open.find(type);
  if (it == m.open.end()) return;
  // Copied because erasing the entry destroys the original, which the unload below still needs.
  const ResObject panel = it->second;
  m.open.erase(it);
  m.RemoveFromStack(type);
  ResourceMgr::Instance().UnLoadResource(panel, TypeInts::GameObject);
}

// ClosePanel takes a type off the stack only if it is also in the open map, so the first loop ends
// only while each stacked type has an open entry.
void UIManager::CloseAllPanel() {
  Impl& m = *impl_;
  m.loading.clear();
  // Top of the stack first.
  while (!m.stack.empty()) ClosePanel(m.stack.back());
  while (!m.open.empty()) ClosePanel(m.open.begin()->first);
}

// Also null for an entry whose object was destroyed elsewhere, even though the type still counts
// as open in OpenPanels.
engine::GameObject* UIManager::GetPanel(EnumUIType type) const {
  auto it = impl_->open.find(type);
  return it == impl_->open.end() ? nullptr : it->second.gameObject();
}

bool UIManager::IsLoading(EnumUIType type) const { return impl_->loading.count(type) != 0; }

std::vector<EnumUIType> UIManager::OpenPanels() const { return impl_->stack; }

}  // namespace tavo
