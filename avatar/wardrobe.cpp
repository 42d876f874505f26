/*
 * Runs the wardrobe page: a selector for each part, one group of colour sliders and the save. Each
 * selector fetches its catalogue list in Start and enters itself in the page's pieces; LoadAvatar
 * waits for all of them before it applies the stored avatar. The sliders write into the material
 * of the selected part, and CurrentSet reads pieces and colours back from the selectors when the
 * player saves. The page's Awake must set instance before a selector starts, or that selector is
 * not entered and the loading never ends.
 */
#include "avatar/wardrobe.h"

#include <algorithm>

#include "avatar/avatar_save.h"
#include "avatar/catalogue.h"
#include "corvix/configs.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "corvix/templates.h"
#include "engine/core/registry.h"
#include "net/api.h"
#include "net/player_info.h"
#include "net/records.h"
#include "net/web_server.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora {
namespace {

constexpr int kShortestNick = 2;
constexpr const char* kHue = "_Hue";
constexpr const char* kSat = "_Sat";
constexpr const char* kVal = "_Val";

void Show(Engine::Component* component, bool shown) {
  if (component) component->gameObject()->SetActive(shown);
}

// Moves the header 12 units right on even steps and left on odd ones, one step per frame for 12
// frames, then puts it back at its start.
Engine::Routine Shake(Engine::GameObject* header) {
  Engine::RectTransform* rect = header ? header->rectTransform() : nullptr;
  if (!rect) co_return;
  const Engine::Vector2 start = rect->anchoredPosition;
  for (int i = 0; i < 12; ++i) {
    rect->anchoredPosition = {start.x + (i % 2 ? -12.0f : 12.0f), start.y};
    co_await Engine::NextFrame();
  }
  rect->anchoredPosition = start;
}

}  // namespace

std::string scr_scene_wardobe::WithoutBackslashes(std::string text) {
  std::erase(text, '\\');
  return text;
}

// The first setup is open at any level; only a change to an existing nickname and avatar needs the
// feature.
bool scr_scene_wardobe::CanSave(const std::string& nickname, bool noAvatar) {
  return nickname.empty() || noAvatar || PlayerInfo::CheckFeature(LevelFeature::ChangeAvatar);
}

void scr_scene_wardobe::Awake() {
  instance = this;
  using Corvix::Extensions::Find;
  nickInput = Find<Engine::InputField>(gameObject(), "Topo/InputField");
  sliderH = Find<Engine::Slider>(gameObject(), "display/aspect/color sliders/SliderH");
  sliderS = Find<Engine::Slider>(gameObject(), "display/aspect/color sliders/SliderS");
  sliderV = Find<Engine::Slider>(gameObject(), "display/aspect/color sliders/SliderV");
  backButton = gameObject()->Find("Voltar");
  saveButton = Find<Engine::Button>(gameObject(), "Salvar");
  if (nickInput)
    nickInput->onValueChanged += [this](const std::string& text) {
      // SetText may raise this event again, but the cleaned text holds no backslash, so the
      // handler does nothing the second time.
      if (text.find('\\') != std::string::npos) nickInput->SetText(WithoutBackslashes(text));
    };
  // Without the feature only the hue slider remains; saturation and value keep what the material
  // holds.
  const bool fullColor = PlayerInfo::CheckFeature(LevelFeature::FullColor);
  Show(sliderS.get(), fullColor);
  Show(sliderV.get(), fullColor);
  if (sliderH) sliderH->onValueChanged += [this](float f) { SetColorHue(f); };
  if (sliderS) sliderS->onValueChanged += [this](float f) { SetColorSat(f); };
  if (sliderV) sliderV->onValueChanged += [this](float f) { SetColorVal(f); };
  if (saveButton) saveButton->onClick += [this] { SubmitAvatar(); };
  if (auto* back = backButton ? backButton->GetComponent<Engine::Button>() : nullptr)
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
}

void scr_scene_wardobe::OnDestroy() {
  // Cleared only if it still points here, so a page that has already replaced this one stays
  // registered.
  if (instance.get() == this) instance = nullptr;
}

// An existing nickname is shown read-only. A guest without one sees "..." in a locked field until
// RandomNickname fills it; any other player without one can type.
void scr_scene_wardobe::OnEnable() {
  const UserInfo& user = UserInfo::User;
  const bool hasNick = !user.nickname.empty();
  if (nickInput) {
    nickInput->SetTextWithoutNotify(user.nickname);
    nickInput->readOnly = hasNick;
  }
  if (!hasNick && user.is_guest) {
    if (nickInput) {
      nickInput->SetTextWithoutNotify("...");
      nickInput->readOnly = true;
    }
    (void)StartRoutine(RandomNickname());
  }
  // Without a saved avatar the home page sends the player straight back here: "Voltar" would
  // lead nowhere, so it shows once the player has a nickname and an avatar.
  if (backButton) backButton->SetActive(hasNick && !WebServer::noAvatar);
  const bool canSave = CanSave(user.nickname, WebServer::noAvatar);
  if (saveButton) {
    saveButton->interactable = canSave;
    if (auto* label = Corvix::Extensions::Find<Engine::Text>(saveButton.get(), "Text"))
      label->text = canSave ? "Salvar Avatar" : "Mudar Avatar requer Level 10";
  }
  if (auto* style =
          Corvix::Extensions::Find<Engine::Toggle>(gameObject(), "display/switch to style"))
    style->SetIsOn(true);
  General::DoneWaiting();
  // Runs each time the page is enabled, so unsaved edits give way to the stored avatar.
  loading = StartRoutine(LoadAvatar());
}

Engine::Routine scr_scene_wardobe::LoadAvatar() {
  auto registered = [this] {
    return std::all_of(pieces.begin(), pieces.end(), [](const auto& p) { return bool(p); });
  };
  // Selectors enter themselves in their own Start, which may run later than this page's OnEnable.
  // SetCurrent also needs the partId that Start sets.
  co_await Engine::Until(registered);
  const auto stored = UserInfo::User.avatar ? *UserInfo::User.avatar : AvatarSet();
  for (auto& piece : pieces) piece->SetCurrent(stored);
  // Selecting the same part again moves the sliders to the colours just loaded.
  SetColorPiece(std::string(AvatarPartName(colorPieceIndex)));
}

Engine::Routine scr_scene_wardobe::RandomNickname() {
  while (true) {
    General::WaitMessage("Gerando Apelido");
    auto request = ApiZelkora::RandomNickname();
    request->silent = true;
    Engine::Routine sending = request->Send(true, 0);
    co_await sending;
    // A request can succeed and still carry an error code or no nickname, so all of these must
    // hold before the loop ends.
    if (request->Suceed() && request->result && request->result->error_code == 0 &&
        !request->result->nickname.empty()) {
      if (nickInput) nickInput->SetTextWithoutNotify(request->result->nickname);
      General::DoneWaiting();
      co_return;
    }
    // The server is asked again until a nickname arrives; one frame apart keeps the game alive.
    co_await Engine::NextFrame();
  }
}

void scr_scene_wardobe::SetColorPiece(const std::string& part) {
  const int index = AvatarSet::PartIndex(part);
  if (index < 0) return;
  // Set before the selector is checked, so the choice holds even if the sliders cannot be updated
  // now.
  colorPieceIndex = index;
  scr_scene_wardobe_piece* piece = pieces[index].get();
  if (!piece || !piece->image) return;
  const Engine::Material& m = piece->material();
  // The sliders move without notifying, since their handlers would write the values straight back
  // into the material. The fallbacks 0, 1, 1 are the neutral colour, for a material where nothing
  // was set yet.
  if (sliderH) sliderH->SetValueWithoutNotify(m.GetFloat(kHue, 0));
  if (sliderS) sliderS->SetValueWithoutNotify(m.GetFloat(kSat, 1));
  if (sliderV) sliderV->SetValueWithoutNotify(m.GetFloat(kVal, 1));
}

// The material is the only place where an edited colour is kept until CurrentSet reads it.
void scr_scene_wardobe::SetColor(const char* parameter, float f) {
  scr_scene_wardobe_piece* piece = pieces[colorPieceIndex].get();
  if (piece && piece->image) piece->material().SetFloat(parameter, f);
}

void scr_scene_wardobe::SetColorHue(float f) {
  SetColor(kHue, f);
}
void scr_scene_wardobe::SetColorSat(float f) {
  SetColor(kSat, f);
}
void scr_scene_wardobe::SetColorVal(float f) {
  SetColor(kVal, f);
}

AvatarSet scr_scene_wardobe::CurrentSet() const {
  AvatarSet set;
  for (int p = 0; p < AvatarSet::Length; ++p) {
    scr_scene_wardobe_piece* piece = pieces[p].get();
    // material() dereferences image, so this check must come first. A skipped part stays null with
    // the neutral colour and is stored as "0" and 0:1:1.
    if (!piece || !piece->image) continue;
    set.parts[p] = piece->Current();
    const Engine::Material& m = piece->material();
    set.matParams[p] = {m.GetFloat(kHue, 0), m.GetFloat(kSat, 1), m.GetFloat(kVal, 1)};
  }
  return set;
}

void scr_scene_wardobe::SubmitAvatar() {
  EnumCast::Play(SFX::bubble, 1, 1);
  const std::string nick = nickInput ? nickInput->text() : "";
  // Counts UTF-8 characters, not bytes: "Zé" takes three bytes but has length 2 and passes.
  if (int(Engine::Utf8Length(nick)) < kShortestNick) {
    if (nickInput) {
      nickInput->SetText("");
      if (nickInput->placeholder) nickInput->placeholder->color = {1, 0, 0, 1};
    }
    (void)StartRoutine(Shake(gameObject()->Find("Topo")));
    return;
  }
  // The set is taken at the click, so changes made while the save is running are not part of it.
  saving = StartRoutine(Save(CurrentSet(), nick));
}

Engine::Routine scr_scene_wardobe::Save(AvatarSet set, std::string nick) {
  Engine::Routine stored = WebServer::SaveAvatar(set, nick);
  // The store routine updates noAvatar before it ends, so the flag must not be read until this
  // wait is over.
  co_await stored;
  Corvix::Configs::S["guest_nick"] = nick;
  if (WebServer::noAvatar)
    (void)Corvix::UserInput::Popup("Houve um erro ao salvar seu avatar.\nVerifique sua conexão");
  if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
}

void scr_scene_wardobe_piece::Start() {
  // The name decides the part. An unknown one gives -1, which becomes part 0 here so that the
  // indexing below stays in range.
  partId = std::max(0, AvatarSet::PartIndex(name()));
  // A copy of the list, which keeps its pieces alive and the indexes steady if the catalogue is
  // reloaded.
  pieces = AvatarCatalogue::avatar()[partId];
  if (!image) image = GetComponent<Engine::Image>();
  if (image && image->material.shader.empty()) image->material.shader = "Avatar/HSV";
  using Corvix::Extensions::Find;
  if (auto* previous = Find<Engine::Button>(gameObject(), "prev"))
    previous->onClick += [this] { Change(-1); };
  if (auto* next = Find<Engine::Button>(gameObject(), "next"))
    next->onClick += [this] { Change(1); };
  if (auto* color = Find<Engine::Button>(gameObject(), "color"))
    color->onClick += [this] {
      if (scr_scene_wardobe::instance)
        scr_scene_wardobe::instance->SetColorPiece(std::string(AvatarPartName(partId)));
    };
  // Entered only after partId, pieces and the image are ready, because LoadAvatar may use this
  // selector as soon as the last one is in.
  if (scr_scene_wardobe::instance) scr_scene_wardobe::instance->pieces[partId] = this;
  // A step of 0 shows the current piece without moving on.
  Change(0);
}

void scr_scene_wardobe_piece::Change(int amt) {
  const int count = int(pieces.size());
  if (count == 0) return;
  // Wraps at both ends. With 5 pieces, -1 from index 0 gives -1 % 5 = -1, then +5 = 4, the last
  // piece; +1 from 4 gives 5 % 5 = 0. The added count is needed because the remainder of a
  // negative number is not positive in C++.
  current = ((current + amt) % count + count) % count;
  if (image) image->overrideSprite = pieces[current]->sprite;
}

void scr_scene_wardobe_piece::SetCurrent(const AvatarSet& set) {
  const AvatarPieceRef& piece = set.parts[partId];
  // A null part and a blank piece both lead to index 0, the first piece of the list.
  current = piece ? piece->SubId : 0;
  if (image) {
    const Corvix::Vector3& hsv = set.matParams[partId];
    image->material.SetFloat(kHue, hsv.x);
    image->material.SetFloat(kSat, hsv.y);
    image->material.SetFloat(kVal, hsv.z);
  }
  // Shows the piece and also wraps an index beyond this list: 7 with 5 pieces becomes 2.
  Change(0);
}

AvatarPieceRef scr_scene_wardobe_piece::Current() const {
  // An empty list must return here, since the clamp below would get an upper bound of -1. The null
  // result is stored as "0".
  if (pieces.empty()) return nullptr;
  return pieces[std::clamp(current, 0, int(pieces.size()) - 1)];
}

// The image field is registered so that it can be set from outside; Start looks for an image on
// its own object only when none was given.
void RegisterWardrobeComponents() {
  Engine::Registry::Type<scr_scene_wardobe>("scr_scene_wardobe");
  Engine::Registry::Type<scr_scene_wardobe_piece>("scr_scene_wardobe_piece")
      .Field("image", &scr_scene_wardobe_piece::image);
}

}  // namespace Zelkora
