/*
 * Keeps a name tag over a model's head and reports clicks on it as events. Awake finds the child
 * parts, wires the buttons and subscribes to the speaking event, which OnDestroy undoes. SetPlayer
 * supplies the model and record, and LateUpdate then projects the head position to the canvas each
 * frame. Two kinds of hiding stay apart: SetVisible switches the whole object, while
 * SetGraphicsShown only disables the drawing when the tag cannot be placed. Other objects are held
 * through handles and checked for null at use, since they may vanish first.
 */
#include "ui/PlayerTitle.h"

#include <cmath>

#include "core/EventMgr.h"
#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "engine/render/camera_math.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace tavo {
namespace {

constexpr std::string_view kNameChild = "Name";
constexpr std::string_view kVoiceChild = "Voice";
constexpr std::string_view kExitButtonChild = "ExitButton";
constexpr std::string_view kEllipsis = "\u2026";
// Sizes of the indicator at levels 1 to 3.
constexpr float kVoiceScales[3] = {0.6f, 0.8f, 1.0f};

// The byte length of the UTF-8 sequence starting at `text[i]` and its code
// point; a malformed byte counts as one byte of its own.
size_t NextCodePoint(std::string_view text, size_t i, char32_t& cp) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits give the length: 110 means two bytes, 1110 three, 11110 four. A
  // stray continuation byte gives 0 and is treated as malformed, as is a sequence cut off by the
  // end of the text.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) {
    cp = 0xFFFD;
    return 1;
  }
  // Keeps the payload bits of the lead byte; each continuation byte then adds six. For E2 80 A6:
  // 0x2, then 0x80, then 0x2026, the ellipsis.
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c >> 6) != 0x2) {
      cp = 0xFFFD;
      // Only the lead byte is consumed, so decoding resumes at the very next byte. The result is
      // at least 1 on every path, which keeps the callers' loops moving.
      return 1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

// Two columns for East Asian wide and full-width characters, one otherwise.
int Columns(char32_t cp) {
  const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) ||
                    (cp >= 0x20000 && cp <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace

// Measures the whole name first, so one that fits exactly is left uncut. Thirteen ASCII letters
// (13 columns) become eleven plus the ellipsis. Seven CJK characters (14 columns) become five plus
// the ellipsis, 11 columns in all, because a sixth would reach 12 and only 11 are free.
std::string PlayerTitle::ShortenName(std::string_view name) {
  int total = 0;
  for (size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    i += NextCodePoint(name, i, cp);
    total += Columns(cp);
  }
  if (total <= kMaxNameColumns) return std::string(name);
  // Whole characters up to one column short, then the ellipsis.
  int used = 0;
  size_t cut = 0;
  for (size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const size_t len = NextCodePoint(name, i, cp);
    const int w = Columns(cp);
    if (used + w > kMaxNameColumns - 1) break;
    used += w;
    i += len;
    // `cut` moves only past whole sequences, so the shortened name does not split a UTF-8
    // character.
    cut = i;
  }
  // No blank before the ellipsis.
  while (cut > 0 && (name[cut - 1] == ' ' || name[cut - 1] == '\t')) --cut;
  return std::string(name.substr(0, cut)) + std::string(kEllipsis);
}

int PlayerTitle::VoiceLevel(float volume) {
  // NaN and infinities count as silence; positive infinity would otherwise pass all the
  // thresholds.
  if (!std::isfinite(volume)) return 0;
  int level = 0;
  // Counting passed thresholds gives the level because they ascend: 0.5 passes 0.05 and 0.35 but
  // not 0.7, so level 2. A volume equal to a threshold passes it.
  for (float t : kVoiceThresholds) {
    if (volume >= t) ++level;
  }
  return level;
}

void PlayerTitle::Awake() {
  engine::Transform* t = transform();
  if (engine::Transform* n = t->Find(kNameChild)) name_ = n->gameObject()->GetComponent<engine::ui::Text>();
  if (!name_) name_ = gameObject()->GetComponentInChildren<engine::ui::Text>(true);
  if (engine::Transform* v = t->Find(kVoiceChild)) voice_ = v->gameObject()->GetComponent<engine::ui::Image>();
  // Collected once here, so a graphic added to the tag later is not switched by SetGraphicsShown.
  for (engine::ui::Graphic* g : gameObject()->GetComponentsInChildren<engine::ui::Graphic>(true)) graphics_.push_back(g);

  // The tag itself and its exit button both report the player.
  std::vector<engine::ui::Button*> buttons;
  if (auto* own = gameObject()->GetComponent<engine::ui::Button>()) buttons.push_back(own);
  if (engine::Transform* e = t->Find(kExitButtonChild)) {
    if (auto* exit = e->gameObject()->GetComponent<engine::ui::Button>()) buttons.push_back(exit);
  }
  // The listeners hold a handle rather than `this`, so a click that comes after the tag is gone
  // does nothing.
  const engine::Handle<PlayerTitle> self(this);
  for (engine::ui::Button* b : buttons) {
    b->AddListener([self] {
      if (PlayerTitle* title = self.Get()) title->OnClick();
    });
    buttons_.push_back(b);
  }

  // Placed by SetPlayer: from the canvas's bottom-left corner.
  if (auto* rect = gameObject()->GetComponent<engine::ui::RectTransform>()) {
    rect->anchorMin = engine::Vec2(0.0f);
    rect->anchorMax = engine::Vec2(0.0f);
    rect_ = rect;
  }
  ShowVoice(0);
  // Stays undrawn until LateUpdate has a position for it. graphicsShown_ starts as true so that
  // this first call really disables the graphics.
  SetGraphicsShown(false);
  EventMgr::Instance().RegisterEvent(EEventType::CHATROOM_SPEAKINGPLAYER, HandleEvent(this, &PlayerTitle::OnSpeaking));
}

void PlayerTitle::OnDestroy() {
  // Names the same object and method pair as the registration in Awake; keep the two in step.
  EventMgr::Instance().UnRegisterEvent(EEventType::CHATROOM_SPEAKINGPLAYER,
                                       HandleEvent(this, &PlayerTitle::OnSpeaking));
}

void PlayerTitle::SetPlayer(engine::GameObject* model, const PlayerInfo& record) {
  model_ = model;
  head_ = model != nullptr ? model->transform()->Find(kHeadBonePath) : nullptr;
  SetPlayerInfo(record);
  // Places the tag at once rather than leaving it at its old position, or hidden, until the next
  // frame's pass.
  LateUpdate();
}

void PlayerTitle::SetPlayerInfo(const PlayerInfo& record) {
  id_ = record.id;
  seatID_ = record.seatID;
  fullName_ = record.name;
  if (engine::ui::Text* text = name_.Get()) text->text = ShortenName(fullName_);
}

std::string PlayerTitle::ShownName() const {
  const engine::ui::Text* text = name_.Get();
  return text != nullptr ? text->text : std::string();
}

void PlayerTitle::SetVisible(bool visible) { gameObject()->SetActive(visible); }

void PlayerTitle::LateUpdate() {
  engine::GameObject* model = model_.Get();
  // The main camera is looked up again only when the one found is no longer it:
  // the lookup walks every object of the loaded scenes.
  engine::Camera* camera = camera_.Get();
  if (camera == nullptr || !camera->isMainCamera || !camera->IsActiveAndEnabled()) {
    camera = engine::Camera::Main();
    camera_ = camera;
  }
  engine::ui::RectTransform* rect = rect_.Get();
  engine::ui::Canvas* canvas = canvas_.Get();
  // The cached canvas holds only while it sits on the tag's direct parent, so moving the tag under
  // another canvas triggers a new lookup.
  if (canvas == nullptr || canvas->gameObject() != gameObject()->Parent()) {
    engine::GameObject* parent = gameObject()->Parent();
    canvas = parent != nullptr ? parent->GetComponent<engine::ui::Canvas>() : nullptr;
    canvas_ = canvas;
  }
  if (model == nullptr || camera == nullptr || rect == nullptr || canvas == nullptr) {
    SetGraphicsShown(false);
    return;
  }
  const engine::Transform* head = head_.Get();
  // A model without the head bone is followed by its root position instead, with the same
  // clearance added.
  const engine::Vec3 anchor = (head != nullptr ? head->Position() : model->transform()->Position()) +
                              engine::kUp * kHeadClearance;
  const engine::Vec3 screen = engine::render::WorldToScreenPoint(*camera, anchor);
  // Tested before the position is written: a point at or nearer than the near plane has no usable
  // place on screen.
  if (screen.z <= camera->nearClipPlane) {
    SetGraphicsShown(false);
    return;
  }
  rect->anchoredPosition = canvas->ScreenToCanvas(engine::Vec2(screen));
  SetGraphicsShown(true);
}

void PlayerTitle::OnSpeaking(std::any param) {
  // The pointer form of any_cast yields null for a payload of another type instead of throwing,
  // and the level then stays 0.
  const auto* list = std::any_cast<std::vector<SpeakingPerson>>(&param);
  int level = 0;
  if (list != nullptr) {
    for (const SpeakingPerson& p : *list) {
      // A player absent from the list drops to level 0, so the indicator goes out with the next
      // event. If an id is listed twice, the last entry counts.
      if (p.userID == id_) level = VoiceLevel(p.volume);
    }
  }
  ShowVoice(level);
}

void PlayerTitle::ShowVoice(int level) {
  voiceLevel_ = level;
  engine::ui::Image* voice = voice_.Get();
  if (voice == nullptr) return;
  voice->gameObject()->SetActive(level > 0);
  // Levels 1 to 3 map to indexes 0 to 2, so level 2 uses 0.8. Level 0 must not get here, as it
  // would index before the array.
  if (level > 0) voice->transform()->localScale = engine::Vec3(kVoiceScales[level - 1], kVoiceScales[level - 1], 1.0f);
}

void PlayerTitle::SetGraphicsShown(bool shown) {
  // Set ahead of the early return so InView is current on every call. The graphics themselves are
  // touched only on a change, which keeps the per-frame calls cheap.
  inView_ = shown;
  if (graphicsShown_ == shown) return;
  graphicsShown_ = shown;
  for (const auto& g : graphics_) {
    if (engine::ui::Graphic* graphic = g.Get()) graphic->SetEnabled(shown);
  }
}

void PlayerTitle::OnClick() {
  // The other fields keep their defaults, so listeners must identify the player by seatID and id.
  PlayerInfo info;
  info.seatID = seatID_;
  info.id = id_;
  EventMgr::Instance().FireEvent(EEventType::CHATROOM_CLICKPLAYER, std::any(info));
}

}  // namespace tavo
