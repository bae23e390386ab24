/*
 * Keeps name tags over the heads of avatars and shows each player's name and voice level. A layout
 * pass projects the head of every tag on the canvas, turns the active tags into requests, hands
 * them to LayOutNameTags together with all head boxes, and writes the resulting boxes back to the
 * rect transforms. The pass belongs to the canvas rather than to one tag: whichever tag starts it
 * stamps the active ones with the frame number, so the work is not repeated. Apart from that,
 * speaking events set the voice bars, and button clicks are sent on as events.
 */
#include "chatroom/PlayerTitle.h"

#include <algorithm>
#include <cmath>

#include "core/EventMgr.h"
#include "engine/application.h"
#include "engine/assets/camera.h"
#include "engine/game_object.h"
#include "engine/render/camera_math.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace tavo {
namespace {

constexpr std::string_view kNameChild = "Name";
constexpr std::string_view kVoiceChild = "Voice";
constexpr std::string_view kFocusButtonChild = "FocusButton";
constexpr std::string_view kLeaderChild = "Leader";
constexpr std::string_view kVoiceBarPrefix = "Bar";
constexpr std::string_view kEllipsis = "\u2026";
// The opacity of a voice bar above the level.
constexpr float kUnlitBar = 0.25f;
// The narrowest name box, in canvas units (an empty name still shows a tag).
constexpr float kMinNameWidth = 24.0f;
// A leader shorter than this many pixels is not drawn.
constexpr float kMinLeader = 6.0f;
// A head that moves farther than this part of the screen in one frame (a
// camera cut) is followed at once.
constexpr float kCutFraction = 0.25f;

// The byte length of the UTF-8 sequence starting at `text[i]` and its code
// point; a malformed byte counts as one byte of its own.
size_t NextCodePoint(std::string_view text, size_t i, char32_t& cp) {
  // The caller must pass i below text.size(). The result is at least 1, so loops that advance by
  // it come to an end on broken text too. Example: the bytes E4 BD A0 give length 3 and build 0x4,
  // 0x13D, then 0x4F60.
  const auto b = static_cast<unsigned char>(text[i]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // Covers a stray continuation byte as well as a sequence cut off by the end of the text, so the
  // loop below cannot read past the view.
  if (len == 0 || i + len > text.size()) {
    cp = 0xFFFD;
    return 1;
  }
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c >> 6) != 0x2) {
      cp = 0xFFFD;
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

// Measures the whole name first, because a name of exactly kMaxNameColumns must stay uncut.
// Example with the limit of 12: six CJK characters fill 12 columns and are kept, while seven need
// 14, so five (10 columns) remain and the ellipsis follows.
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
    // One column is reserved for the ellipsis. A wide character that would straddle the limit is
    // dropped whole, so the result can be one column narrower than allowed.
    if (used + w > kMaxNameColumns - 1) break;
    used += w;
    i += len;
    cut = i;
  }
  // No blank before the ellipsis.
  while (cut > 0 && (name[cut - 1] == ' ' || name[cut - 1] == '\t')) --cut;
  return std::string(name.substr(0, cut)) + std::string(kEllipsis);
}

int PlayerTitle::VoiceLevel(float volume) {
  if (!std::isfinite(volume)) return 0;
  int level = 0;
  for (float t : kVoiceThresholds) {
    if (volume >= t) ++level;
  }
  return level;
}

void PlayerTitle::Awake() {
  engine::Transform* t = transform();
  if (engine::Transform* n = t->Find(kNameChild)) name_ = n->gameObject()->GetComponent<engine::ui::Text>();
  if (!name_) name_ = gameObject()->GetComponentInChildren<engine::ui::Text>(true);
  if (engine::Transform* v = t->Find(kVoiceChild)) {
    voice_ = v->gameObject()->GetComponent<engine::ui::Image>();
    for (int k = 1; k <= 3; ++k) {
      engine::Transform* bar = v->Find(std::string(kVoiceBarPrefix) + std::to_string(k));
      engine::ui::Image* image = bar != nullptr ? bar->gameObject()->GetComponent<engine::ui::Image>() : nullptr;
      // A missing bar is skipped and later ones move up, so ShowVoice lights bars by their
      // position in this list, not by the number in the child's name.
      if (image != nullptr) voiceBars_.push_back(image);
    }
  }
  if (engine::Transform* l = t->Find(kLeaderChild)) leader_ = l->gameObject()->GetComponent<engine::ui::RectTransform>();
  // The list is taken once; a graphic added to the tag later is not switched by SetGraphicsShown.
  for (engine::ui::Graphic* g : gameObject()->GetComponentsInChildren<engine::ui::Graphic>(true)) graphics_.push_back(g);

  // The tag itself and its focus button both report the player.
  std::vector<engine::ui::Button*> buttons;
  if (auto* own = gameObject()->GetComponent<engine::ui::Button>()) buttons.push_back(own);
  if (engine::Transform* e = t->Find(kFocusButtonChild)) {
    if (auto* focus = e->gameObject()->GetComponent<engine::ui::Button>()) buttons.push_back(focus);
  }
  // The listeners hold a handle instead of the raw pointer, so a click that arrives when the tag
  // is gone does nothing.
  const engine::Handle<PlayerTitle> self(this);
  for (engine::ui::Button* b : buttons) {
    b->AddListener([self] {
      if (PlayerTitle* title = self.Get()) title->OnClick();
    });
    buttons_.push_back(b);
  }

  // Placed by the layout: from the canvas's bottom-left corner. The name box
  // stretches across the tag; what the template keeps around it stays.
  if (auto* rect = gameObject()->GetComponent<engine::ui::RectTransform>()) {
    // Both anchors sit at one point, so sizeDelta is the tag's full size and anchoredPosition
    // counts from the canvas corner. Place depends on both.
    rect->anchorMin = engine::Vec2(0.0f);
    rect->anchorMax = engine::Vec2(0.0f);
    rect_ = rect;
    const engine::ui::Text* text = name_.Get();
    const auto* nameRect = text != nullptr ? text->gameObject()->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (nameRect != nullptr && nameRect->anchorMin.x == 0.0f && nameRect->anchorMax.x == 1.0f) {
      // For a stretched name box, sizeDelta.x is its width minus the tag's: -20 means the template
      // keeps 20 units around the name. The clamp at zero leaves negative values free to mark a
      // tag of fixed width.
      chrome_ = std::max(0.0f, -nameRect->sizeDelta.x);
    } else {
      chrome_ = -1.0f;  // a fixed-width tag
    }
  }
  ShowVoice(0);
  // graphicsShown_ starts out true, so this call really disables the graphics, and nothing is
  // drawn until a layout pass has placed the tag.
  SetGraphicsShown(false);
  EventMgr::Instance().RegisterEvent(EEventType::CHATROOM_SPEAKINGPLAYER, HandleEvent(this, &PlayerTitle::OnSpeaking));
}

void PlayerTitle::OnDestroy() {
  EventMgr::Instance().UnRegisterEvent(EEventType::CHATROOM_SPEAKINGPLAYER,
                                       HandleEvent(this, &PlayerTitle::OnSpeaking));
}

// Clearing following_ makes the next Request jump to the new head instead of gliding there from
// the previous player's. A null model, or one without the head bone, leaves head_ empty; HeadBox
// deals with both cases.
void PlayerTitle::SetPlayer(engine::GameObject* model, const PlayerInfo& record) {
  model_ = model;
  head_ = model != nullptr ? model->transform()->Find(kHeadBonePath) : nullptr;
  following_ = false;
  SetPlayerInfo(record);
  LayOutCanvas();
}

void PlayerTitle::SetPlayerInfo(const PlayerInfo& record) {
  id_ = record.id;
  seatID_ = record.seatID;
  fullName_ = record.name;
  // The tag's width is not touched here: TagWidth compares the text with the one it last measured
  // and measures again in the next layout pass.
  if (engine::ui::Text* text = name_.Get()) text->text = ShortenName(fullName_);
}

std::string PlayerTitle::ShownName() const {
  const engine::ui::Text* text = name_.Get();
  return text != nullptr ? text->text : std::string();
}

void PlayerTitle::SetVisible(bool visible) { gameObject()->SetActive(visible); }

// What one layout pass shares: the surface, the canvas's scale and the
// camera's projection.
struct PlayerTitle::Frame {
  float width = 0.0f;
  float height = 0.0f;
  // Pixels per canvas unit.
  float scale = 1.0f;
  float nearClip = 0.0f;
  engine::Mat4 view{1.0f};
  engine::Mat4 projection{1.0f};
  // The camera's viewport: x, y, width, height in pixels.
  engine::Vec4 viewport{0.0f};

  Frame(const engine::Camera& camera, float scaleFactor) {
    const int w = engine::ui::UiScreenWidth();
    const int h = engine::ui::UiScreenHeight();
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    scale = scaleFactor;
    nearClip = camera.nearClipPlane;
    viewport = engine::render::PixelRect(camera, w, h);
    view = engine::render::ViewMatrix(camera);
    // The aspect comes from the camera's own viewport, not the whole surface; the floor of 1
    // avoids dividing by a zero height.
    projection = engine::render::ProjectionMatrix(camera, viewport.z / std::max(viewport.w, 1.0f));
  }
};

void PlayerTitle::LateUpdate() {
  if (laidOutFrame_ != engine::Application::FrameCount()) LayOutCanvas();
}

void PlayerTitle::LayOutCanvas() {
  // The main camera is looked up again only when the one found is no longer it:
  // the lookup walks every object of the loaded scenes.
  engine::Camera* camera = camera_.Get();
  if (camera == nullptr || !camera->isMainCamera || !camera->IsActiveAndEnabled()) {
    camera = engine::Camera::Main();
    camera_ = camera;
  }
  engine::ui::Canvas* canvas = canvas_.Get();
  // The canvas has to be the tag's direct parent, so moving the tag under another object triggers
  // a new lookup.
  if (canvas == nullptr || canvas->gameObject() != gameObject()->Parent()) {
    engine::GameObject* parent = gameObject()->Parent();
    canvas = parent != nullptr ? parent->GetComponent<engine::ui::Canvas>() : nullptr;
    canvas_ = canvas;
  }
  if (camera == nullptr || canvas == nullptr || !rect_) {
    // Stamped here too, so that LateUpdate does not try again in the same frame.
    laidOutFrame_ = engine::Application::FrameCount();
    SetGraphicsShown(false);
    return;
  }
  const Frame frame(*camera, canvas->ScaleFactor(engine::ui::UiScreenWidth(), engine::ui::UiScreenHeight()));

  // Every tag of the canvas, placed together, clear of every player's head
  // (also of those whose tags are hidden, as in the group pose).
  std::vector<PlayerTitle*> titles;
  std::vector<ScreenBox> heads;
  for (const auto& child : canvas->gameObject()->Children()) {
    PlayerTitle* title = child->Destroyed() ? nullptr : child->GetComponent<PlayerTitle>();
    if (title == nullptr || title->Destroyed()) continue;
    // Sharing the camera and canvas spares the other tags their own lookup and gives HeadScreenBox
    // and ScreenRect the same ones as this pass.
    title->camera_ = camera;
    title->canvas_ = canvas;
    if (child->ActiveInHierarchy()) {
      titles.push_back(title);
    } else if (ScreenBox head; title->HeadBox(frame, head)) {
      heads.push_back(head);
    }
  }
  // Requests, placeable flags and placements all run parallel to titles. A tag without a head in
  // view keeps its default request, so that the indices still match.
  std::vector<NameTagRequest> requests(titles.size());
  std::vector<bool> placeable(titles.size());
  for (size_t i = 0; i < titles.size(); ++i) {
    ScreenBox head;
    const bool inView = titles[i]->HeadBox(frame, head);
    if (inView) heads.push_back(head);
    // Called without a head as well, because Request then ends the following, and the tag starts
    // afresh at its head when that returns.
    placeable[i] = titles[i]->Request(frame, inView ? &head : nullptr, requests[i]);
  }
  int previousRows = 0;
  // A tag that has just joined still has 0 rows, so the maximum recovers the count from the tags
  // that were in the last layout.
  for (const PlayerTitle* title : titles) previousRows = std::max(previousRows, title->rows_);
  const NameTagLayout layout = LayOutNameTags(requests, heads, frame.width, frame.height, previousRows);
  for (size_t i = 0; i < titles.size(); ++i) {
    NameTagPlacement placement = layout.placements[i];
    // The layout also returns a placement for a request that was never filled in; the flag keeps
    // such a tag hidden.
    placement.visible = placement.visible && placeable[i];
    titles[i]->Place(frame, placement, heads);
    titles[i]->rows_ = layout.rows;
    titles[i]->laidOutFrame_ = engine::Application::FrameCount();
  }
}

bool PlayerTitle::HeadScreenBox(ScreenBox& box) const {
  const engine::Camera* camera = camera_.Get();
  if (camera == nullptr) return false;
  const engine::ui::Canvas* canvas = canvas_.Get();
  // HeadBox does not use the scale, so the fallback of 1 has no effect on the box.
  const Frame frame(*camera, canvas != nullptr ? canvas->ScaleFactor(engine::ui::UiScreenWidth(),
                                                                     engine::ui::UiScreenHeight())
                                               : 1.0f);
  return HeadBox(frame, box);
}

bool PlayerTitle::HeadBox(const Frame& frame, ScreenBox& box) const {
  const engine::GameObject* model = model_.Get();
  if (model == nullptr) return false;
  const engine::Transform* head = head_.Get();
  // Without a head bone the box is put around the model's own origin.
  const engine::Mat4 toView = frame.view * (head != nullptr ? head : model->transform())->LocalToWorldMatrix();
  // Starts inside out, so the first corner sets all four sides.
  box = ScreenBox{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of the corner number choose low or high for x, y and z: corner 5 (binary 101)
    // is high x, low y, high z.
    const engine::Vec4 local(kHeadBox[corner & 1][0], kHeadBox[(corner >> 1) & 1][1], kHeadBox[(corner >> 2) & 1][2],
                             1.0f);
    const engine::Vec4 view = toView * local;
    // One corner at or before the near plane rejects the whole head, since dividing by w there
    // would give a meaningless box. Written as a negation, the test rejects NaN too.
    if (!(view.z > frame.nearClip)) return false;
    const engine::Vec4 clip = frame.projection * view;
    // Maps -1..1 to the viewport: 0.5 in one 800 pixels wide starting at 0 becomes (0.25 + 0.5) *
    // 800 = 600. The next line does the same for y and then flips it, because tag boxes count from
    // the top.
    const float x = frame.viewport.x + (clip.x / clip.w * 0.5f + 0.5f) * frame.viewport.z;
    const float y = frame.height - (frame.viewport.y + (clip.y / clip.w * 0.5f + 0.5f) * frame.viewport.w);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
  }
  return true;
}

bool PlayerTitle::Request(const Frame& frame, const ScreenBox* headBox, NameTagRequest& request) {
  if (!rect_ || headBox == nullptr) {
    following_ = false;
    return false;
  }
  const ScreenBox& head = *headBox;
  const float x = (head.left + head.right) * 0.5f;
  const float bottom = head.top;
  const float cut = kCutFraction * std::max(frame.width, frame.height);
  // The limit applies to each axis separately but comes from the longer side of the screen: 480
  // pixels on a 1920 by 1080 surface.
  if (!following_ || std::abs(x - followX_) > cut || std::abs(bottom - followBottom_) > cut) {
    followX_ = x;
    followBottom_ = bottom;
    following_ = true;
  } else {
    // The exponential makes the pace independent of the frame rate. At 60 frames per second k is
    // about 0.24, so the tag covers roughly a quarter of the remaining distance each frame.
    const float k = 1.0f - std::exp(-std::max(0.0f, engine::Application::DeltaTime()) / kSmoothing);
    followX_ += (x - followX_) * k;
    followBottom_ += (bottom - followBottom_) * k;
  }
  const engine::ui::RectTransform* rect = rect_.Get();
  request.anchorX = followX_;
  request.anchorBottom = followBottom_;
  request.width = TagWidth(frame.scale) * frame.scale;
  // Place writes the box's size back into sizeDelta, so the height, and the width of a fixed-width
  // tag, carry over from pass to pass.
  request.height = rect->sizeDelta.y * frame.scale;
  request.order = seatID_;
  return true;
}

// Needs rect_ to be set, which Request has checked. The text is laid out only when the name or its
// pixel size changes.
float PlayerTitle::TagWidth(float scale) {
  engine::ui::RectTransform* rect = rect_.Get();
  engine::ui::Text* text = name_.Get();
  if (chrome_ < 0.0f || text == nullptr) return rect->sizeDelta.x;
  // Measured at the size in screen pixels, rounded to nearest, then divided by the scale to return
  // to canvas units.
  const int pixels = std::max(1, static_cast<int>(static_cast<float>(text->fontSize) * scale + 0.5f));
  if (text->text != measuredName_ || pixels != measuredPixels_) {
    measuredName_ = text->text;
    measuredPixels_ = pixels;
    const std::shared_ptr<engine::ui::Font>& font = text->font ? text->font : engine::ui::DefaultFont();
    float width = 0.0f;
    if (font && !text->text.empty()) {
      const engine::ui::TextLayout layout = engine::ui::LayoutText(
          *font, text->text, pixels, engine::Vec2(1.0e5f, 1.0e3f), engine::ui::TextAnchor::MiddleLeft, false);
      width = layout.size.x / scale;
    }
    // A pixel each side for the glyphs' rounding.
    measuredWidth_ = std::max(kMinNameWidth, std::ceil(width) + 2.0f);
  }
  return chrome_ + measuredWidth_;
}

void PlayerTitle::Place(const Frame& frame, const NameTagPlacement& placement, std::span<const ScreenBox> heads) {
  engine::ui::RectTransform* rect = rect_.Get();
  if (!placement.visible || rect == nullptr) {
    SetGraphicsShown(false);
    return;
  }
  const ScreenBox& box = placement.box;
  // Canvas units, y up from the bottom-left corner.
  const engine::Vec2 size(box.Width() / frame.scale, box.Height() / frame.scale);
  // The layout counts y downwards and the canvas upwards: with a height of 1080, a bottom edge at
  // 300 and a scale of 2, the lower edge lies at (1080 - 300) / 2 = 390.
  const engine::Vec2 min(box.left / frame.scale, (frame.height - box.bottom) / frame.scale);
  rect->sizeDelta = size;
  // anchoredPosition locates the pivot, not the corner: a left edge at 40, a width of 100 and a
  // pivot of 0.5 give 90.
  rect->anchoredPosition = min + rect->pivot * size;
  if (engine::ui::RectTransform* leader = leader_.Get()) {
    // Down to the head, stopping above every face under the line.
    const float x = (box.left + box.right) * 0.5f;
    float end = followBottom_;
    for (const ScreenBox& head : heads) {
      if (x >= head.left && x <= head.right) end = std::min(end, head.top - 2.0f);
    }
    // Negative when the tag's bottom edge lies below the end point; the line is then switched off
    // and its height held at zero.
    const float length = end - box.bottom;
    leader->gameObject()->SetActive(length >= kMinLeader);
    leader->sizeDelta.y = std::max(0.0f, length) / frame.scale;
  }
  SetGraphicsShown(true);
}

// Undoes Place's conversion: canvas units become pixels, and the top edge is measured down from
// the top of the surface. All zeros without a rect transform.
std::array<float, 4> PlayerTitle::ScreenRect() const {
  const engine::ui::RectTransform* rect = rect_.Get();
  if (rect == nullptr) return {0.0f, 0.0f, 0.0f, 0.0f};
  const int w = engine::ui::UiScreenWidth();
  const int h = engine::ui::UiScreenHeight();
  const engine::ui::Canvas* canvas = canvas_.Get();
  const float scale = canvas != nullptr ? canvas->ScaleFactor(w, h) : 1.0f;
  const engine::ui::Rect r = rect->CanvasRect();
  return {r.min.x * scale, static_cast<float>(h) - r.Max().y * scale, r.size.x * scale, r.size.y * scale};
}

// A deactivated tag is skipped by the layout and keeps its last inView_, so the active state has
// to be tested as well.
bool PlayerTitle::Visible() const { return gameObject()->ActiveInHierarchy() && inView_; }

// Each event replaces the level outright: a player who is not listed, or a parameter of another
// type, gives 0. If the id is listed twice, the last entry counts.
void PlayerTitle::OnSpeaking(std::any param) {
  const auto* list = std::any_cast<std::vector<SpeakingPerson>>(&param);
  int level = 0;
  if (list != nullptr) {
    for (const SpeakingPerson& p : *list) {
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
  for (size_t k = 0; k < voiceBars_.size(); ++k) {
    // At level 2 the first two bars are opaque and the third is dimmed.
    if (engine::ui::Image* bar = voiceBars_[k].Get()) bar->color.a = static_cast<int>(k) < level ? 1.0f : kUnlitBar;
  }
}

// Disables the graphics but leaves the object active, because the layout places active tags only
// and a deactivated one could not reappear by itself. The early return saves walking the list
// every frame.
void PlayerTitle::SetGraphicsShown(bool shown) {
  inView_ = shown;
  if (graphicsShown_ == shown) return;
  graphicsShown_ = shown;
  for (const auto& g : graphics_) {
    if (engine::ui::Graphic* graphic = g.Get()) graphic->SetEnabled(shown);
  }
}

void PlayerTitle::OnClick() {
  PlayerInfo info;
  info.seatID = seatID_;
  info.id = id_;
  // Listeners must cast the parameter to exactly PlayerInfo, as std::any does not convert between
  // types.
  EventMgr::Instance().FireEvent(EEventType::CHATROOM_CLICKPLAYER, std::any(info));
}

}  // namespace tavo
