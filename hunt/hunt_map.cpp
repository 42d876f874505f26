/*
 * Runs the player and the monsters of the hunting map. Each frame the player turns keys or a held
 * pointer into a step and then looks for something to use; touching a monster hands over to
 * BattleController. The battle's end callback removes the monster and returns to the player, which
 * books the elapsed time on the user record and sends the total to the server. Going past the
 * day's budget pauses the map, shows a popup and loads the home scene. While scr_scene_map is
 * paused, the player neither walks, interacts nor starts fights.
 */
#include "hunt/hunt_map.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "battle/battle_extensions.h"
#include "battle/database.h"
#include "corvix/interactable.h"
#include "corvix/prompts.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/world2d.h"
#include "hunt/battle_controller.h"
#include "hunt/element_choice.h"
#include "hunt/enemy_ai.h"
#include "hunt/hunt_notes.h"
#include "hunt/scene_map.h"
#include "net/api.h"
#include "net/records.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora {

Engine::Vector2 HuntPlayer::InputDirection(Engine::Vector2 playerOnScreen) {
  using Engine::Input;
  Engine::Vector2 d;
  if (Input::GetKey("Left") || Input::GetKey("A")) d.x -= 1;
  if (Input::GetKey("Right") || Input::GetKey("D")) d.x += 1;
  if (Input::GetKey("Up") || Input::GetKey("W")) d.y += 1;
  if (Input::GetKey("Down") || Input::GetKey("S")) d.y -= 1;
  // A finger or the mouse held on the ground (not on a control) pulls the player toward it.
  if (d.x == 0 && d.y == 0 && Input::pointerHeld() && !Engine::EventSystem::pressed()) {
    Engine::Vector2 to = Input::pointerPosition() - playerOnScreen;
    d = {to.x, -to.y};  // window y grows downwards
    // A pointer almost on the player counts as no input; otherwise a step could overshoot it and
    // the player would tremble back and forth.
    if (d.Length() < 12) return {};
  }
  float length = d.Length();
  // Right and Up together give (1, 1), which becomes about (0.71, 0.71), so a diagonal is no
  // faster than a straight walk. A zero vector is returned as it is, since it has no length to
  // divide by.
  return length > 0 ? d * (1 / length) : d;
}

void HuntPlayer::Awake() {
  instance = this;
  // Nothing is booked here: OnDestroy does that when the map goes.
  if (backButton) backButton->onClick += [] { General::LoadScene("Perfil", true); };
  if (interactableIcon) {
    interactableIcon->gameObject()->SetActive(false);
    // The tap is only noted; Interact acts on it during Update, just as it does for Space.
    interactableIcon->onClick += [this] { icon_tapped_ = true; };
  }
}

void HuntPlayer::Start() {
  const UserInfo& user = UserInfo::User;
  huntStart = Corvix::LocalNow();
  userId_ = user.id;
  booked_ = {user.huntTime, user.huntDate};
  budget_ = user.maxHuntTime;
  token_ = ApiZelkora::Token();
  // A magic_power of 50 makes a map of strength 125, and a player with none still gets 100.
  BattleMap::SpawnMonsters(allEnemies.get(), user.magic_power / 2 + 100);
}

void HuntPlayer::OnDestroy() {
  // Leaving the map by any way (home, a defeat, a sign-out, a quit) books the time spent.
  if (!leaving_) Book();
  // Another HuntPlayer may have taken the slot in its Awake by now, so only an entry that is still
  // this one is cleared.
  if (instance.get() == this) instance = nullptr;
}

std::string HuntPlayer::HuntTimeText(const UserInfo& user) {
  if (user.id == 0 && !ApiZelkora::IsLogged()) return "no time";
  // Whole seconds: a fraction of seven digits after each booking only blurs the clock for a
  // child (the server still gets the span in full).
  return Corvix::TimeSpanText(std::chrono::floor<std::chrono::seconds>(user.huntTime));
}

// Adds the time since huntStart to the day's total and restarts the span at `now`, so that
// successive calls do not count the same stretch twice. While the account that opened the map is
// signed in, its live record is read first and written back afterwards; otherwise the last copies
// are used and the shared record, perhaps another account's by then, stays untouched. Without a
// token nothing is sent and the result is false, even past the budget.
bool HuntPlayer::Book() {
  const Corvix::DateTime now = Corvix::LocalNow();
  UserInfo& user = UserInfo::User;
  const bool signedIn = user.id == userId_ && ApiZelkora::IsLogged();
  if (signedIn) {
    booked_ = {user.huntTime, user.huntDate};
    budget_ = user.maxHuntTime;
    token_ = ApiZelkora::Token();
  }
  booked_ = BattleEngine::MapRules::BookHuntTime(booked_, budget_, now - huntStart, now);
  huntStart = now;
  if (signedIn) {
    user.huntTime = booked_.huntTime;
    user.huntDate = booked_.huntDate;
  }
  if (token_.empty()) return false;
  auto request = ApiZelkora::UpdateHuntTime(booked_.huntTime);
  // Its own copy of the token: a sign-out clears the shared one before this goes out.
  request->headers = std::make_shared<Corvix::Headers>(Corvix::Headers{{"Authorization", token_}});
  request->silent = true;
  (void)request->Send(true, 0);
  return booked_.overLimit;
}

void HuntPlayer::UpdateBattleTime() {
  if (leaving_ || !Book()) return;
  // Set before the routine starts, so that neither a further call nor OnDestroy books again; the
  // time spent reading the popup is not counted.
  leaving_ = true;
  (void)StartRoutine(RestAfterTheLimit());
}

Engine::Routine HuntPlayer::RestAfterTheLimit() {
  // The pause comes before the popup, so that the player cannot walk into another battle while the
  // routine waits.
  scr_scene_map::pause = true;
  auto shown = Corvix::UserInput::Popup(
      "Voce já caçou muito por hoje, melhor voltar e descansar um pouco para recuperar suas "
      "forças");
  co_await shown;
  EnumCast::Play(SFX::page, 1, 1.2f);
  General::LoadScene("Perfil", false);
}

void HuntPlayer::Update() {
  if (elements) elements->Refresh();
  ShowHealth();
  if (huntTimeText) {
    std::string shown = HuntTimeText(UserInfo::User);
    // Assigned only when the whole seconds differ, which leaves the widget alone on the frames
    // between bookings.
    if (huntTimeText->text != shown) huntTimeText->text = shown;
  }
  if (scr_scene_map::IsPaused()) {
    // Dropping both means that LateUpdate hides the icon and that a tap from before or during the
    // pause does not act once the map resumes.
    closest_ = nullptr;
    icon_tapped_ = false;
    Pose("idle");
    return;
  }
  // Walking comes first, so that Interact measures reach from this frame's new position.
  Pose(Walk() ? "walk" : "idle");
  Interact();
}

bool HuntPlayer::Walk() {
  Engine::Camera* camera = Engine::Camera::main();
  Engine::Vector3 at = transform().position();
  Engine::Vector2 on_screen = camera ? camera->WorldToScreenPoint(at) : Engine::Vector2{};
  Engine::Vector2 d = InputDirection(on_screen);
  if (d.x == 0 && d.y == 0) return false;
  // Scaled by the frame's time, so the pace does not depend on the frame rate: at moveSpeed 2,
  // combo 0 and a frame of 0.02 seconds the step is 0.04 units.
  const float step = moveSpeed * BattleEngine::MapRules::SpeedFactor(UserInfo::User.combo) *
                     Engine::Time::deltaTime();
  transform().SetPosition({at.x + d.x * step, at.y + d.y * step, at.z});
  BattleEngine::BattleExtensions::MapBounds(transform());
  Engine::SpriteRenderer* sprite =
      fighter && fighter->picture ? fighter->picture.get() : GetComponent<Engine::SpriteRenderer>();
  // Walking straight up or down keeps the side last faced.
  if (sprite && d.x != 0) Face(*sprite, d.x < 0);
  return true;
}

void HuntPlayer::Face(Engine::SpriteRenderer& picture, bool left) {
  picture.flipX = left;
  // The avatar's pieces turn together: its holder is mirrored.
  if (Engine::GameObject* avatar = picture.gameObject()->Find("avatar")) {
    // The sign is put on the absolute value, so repeated calls do not flip the avatar back and its
    // size is kept: 0.5 becomes -0.5 and stays so while facing left.
    Engine::Vector3& scale = avatar->transform().localScale;
    scale.x = left ? -std::abs(scale.x) : std::abs(scale.x);
  }
}

void HuntPlayer::Interact() {
  bool trigger = Engine::Input::GetKeyDown("Space") || std::exchange(icon_tapped_, false);
  // One call serves two ends: its result tells LateUpdate where to put the icon, and `trigger`
  // asks for the thing found to be used.
  Corvix::Interactable* closest = Corvix::Interactable::GetClosest(
      transform().position(), interactableRangeAdd, trigger, gameObject());
  closest_ = closest ? closest->gameObject() : nullptr;
}

void HuntPlayer::LateUpdate() {
  if (!interactableIcon) return;
  Engine::GameObject* icon = interactableIcon->gameObject();
  Engine::Camera* camera = Engine::Camera::main();
  // The icon may have been hidden by a paused frame or a destroyed interactable.
  if (!closest_ || !closest_->activeInHierarchy() || !camera || scr_scene_map::IsPaused()) {
    if (icon->activeSelf()) icon->SetActive(false);
    return;
  }
  Engine::Vector3 at = closest_->transform().position();
  if (auto* rect = icon->rectTransform()) {
    // With both anchors in the canvas corner, anchoredPosition is measured from that corner and
    // can take the canvas point directly. The icon stands one world unit above the object.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = camera->WorldToCanvasPoint({at.x, at.y + 1, at.z});
  }
  if (!icon->activeSelf()) icon->SetActive(true);
}

void HuntPlayer::Pose(const std::string& state) {
  // Update asks for a pose every frame; playing it only on a change keeps the walk from starting
  // over each time.
  if (fighter && fighter->animator && !fighter->animator->IsName(state)) fighter->Play(state);
}

void HuntPlayer::ShowHealth() {
  const UserInfo& user = UserInfo::User;
  // 30 of 120 health fills 0.25 of the bar; the casts keep the fraction that integer division
  // would lose. A maximum of 0, as in an empty record, shows a full bar instead of dividing by
  // zero.
  if (fighter)
    fighter->HPFill(user.max_health > 0 ? float(user.Health()) / float(user.max_health) : 1);
}

void HuntPlayer::OnTriggerEnter2D(Engine::Collider2D& other) {
  if (scr_scene_map::IsPaused()) return;
  if (auto* monster = other.GetComponent<MapMonster>()) monster->Fight(this);
}

std::optional<BattleEngine::Battler> MapMonster::Fighter() {
  BattleEngine::Database::Monster entry = BattleEngine::Database::GetMonster(monster);
  if (!entry) {
    Engine::LogError("mob does not exist", monster);
    return std::nullopt;
  }
  // The fraction of the strength is dropped: 123.9 fights as 123.
  BattleEngine::Battler enemy = entry.ToBattler(int(std::trunc(strength)));
  if (auto* sprite = Sprite()) enemy.sprite = sprite->sprite;
  return enemy;
}

bool MapMonster::Fight(HuntPlayer* player) {
  if (BattleController::IsInBattle) return false;
  const std::optional<BattleEngine::Battler> enemy = Fighter();
  if (!enemy) return false;
  // The callback runs long after this call, when the monster or the player may be gone, so it
  // holds Refs and tests them instead of keeping raw pointers.
  Engine::Ref<Engine::GameObject> self(gameObject());
  Engine::Ref<HuntPlayer> hunter(player);
  // A win is reported to the hunt missions by the battle itself (the fighter's kill id).
  return BattleController::StartBattle(*enemy, {},
                                       [self, hunter](BattleController::BattleEndStatus) {
                                         if (self) Engine::Destroy(self.get());
                                         if (hunter) hunter->UpdateBattleTime();
                                       });
}

void MapMonster::Update() {
  // A slow squash and stretch keeps the slimes alive on the map.
  time_ += Engine::Time::deltaTime();
  // k stays within 0.06 either way; width gains what height loses, so the area hardly changes.
  // Adding the x position shifts the phase, so that monsters standing apart do not pulse in step.
  // The scale is overwritten every frame, so a size set elsewhere on this transform does not last.
  float k = 0.06f * std::sin(time_ * 3.2f + transform().localPosition.x);
  transform().localScale = {1 + k, 1 - k, 1};
}

void RegisterHuntMapComponents() {
  // huntStart is left out because Start sets it.
  Engine::Registry::Type<HuntPlayer>("HuntPlayer")
      .Field("moveSpeed", &HuntPlayer::moveSpeed)
      .Field("backButton", &HuntPlayer::backButton)
      .Field("elements", &HuntPlayer::elements)
      .Field("interactableIcon", &HuntPlayer::interactableIcon)
      .Field("interactableRangeAdd", &HuntPlayer::interactableRangeAdd)
      .Field("fighter", &HuntPlayer::fighter)
      .Field("huntTimeText", &HuntPlayer::huntTimeText)
      .Field("allEnemies", &HuntPlayer::allEnemies);
  Engine::Registry::Type<MapMonster>("MapMonster")
      .Field("monster", &MapMonster::monster)
      .Field("strength", &MapMonster::strength);
}

}  // namespace Zelkora
