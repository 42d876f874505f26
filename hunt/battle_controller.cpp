/*
 * Runs the battle screen over a duel model that holds the rules. StartBattle hands the request to
 * the controller of the scene, and Begin starts the duel and hides the map. From then on each
 * Update advances the duel, plays the events it queued as sounds and animations, and copies its
 * state to the projectiles and bars. Once the duel is ending, the Ending routine runs a single
 * time: it stores the health, waits for the end screen, brings the world back, closes the duel and
 * tells the caller the result. IsInBattle and the duel's own running state together keep a second
 * battle out.
 */
#include "hunt/battle_controller.h"

#include <algorithm>

#include "accounts/user_info.h"
#include "avatar/avatar.h"
#include "battle/enemy_kill.h"
#include "corvix/prefs.h"
#include "corvix/prompts.h"
#include "corvix/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/device/device.h"
#include "engine/ui/world2d.h"
#include "hunt/battle_power_many.h"
#include "net/player_info.h"
#include "net/records.h"
#include "shell/general.h"
#include "shell/sfx.h"

namespace Zelkora {
namespace {

using BattleEngine::DuelEvent;

// Clamping keeps the path within the icons 0 to 8, so an element of 11 shows icon 8.
std::string Icon(int element) {
  return "Battle/Powers/" + std::to_string(std::clamp(element, 0, 8));
}

// The fill of a bar: 30 of 120 gives 0.25, and a whole of 0 gives an empty bar instead of a
// division by zero.
float Fraction(int part, int whole) {
  return whole > 0 ? std::clamp(float(part) / float(whole), 0.0f, 1.0f) : 0.0f;
}

// Gives null when the root, the path or the component is missing, so callers test the result and a
// layout may leave parts out.
template <class T>
T* Under(const Engine::Ref<Engine::GameObject>& root, const std::string& path) {
  Engine::GameObject* o = root ? root->Find(path) : nullptr;
  return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// False means that no battle began, either for want of a controller or because Begin refused; the
// callbacks are then not called.
bool BattleController::StartBattle(const Battler& enemy, Reward reward, AfterBattle afterBattle,
                                   EndScreen battleEndOverride) {
  if (!instance) {
    Engine::LogError("BattleController: no battle screen in this scene");
    return false;
  }
  return instance->Begin(enemy, std::move(reward), std::move(afterBattle),
                         std::move(battleEndOverride));
}

// Sets the instance first, since StartBattle finds the controller only through it. The power
// places are read here, once, because reading them also removes their marks.
void BattleController::Awake() {
  instance = this;
  BindButtons();
  ReadPowerLocations();
  const UserInfo& user = UserInfo::User;
  if (avatarImage && user.avatar && !user.avatar_parts.empty()) {
    user.avatar->Mount(avatarImage.get(), user.combo, user.is_king);
    // The stock figure is hidden only when the user's own avatar has been mounted in its place.
    if (Engine::GameObject* wizard = avatarImage->Find("wizard")) wizard->SetActive(false);
  }
}

void BattleController::Start() {
  // A battle may already have begun before Start runs; hiding the screen then would cut it off.
  if (!duel_.running()) gameObject()->SetActive(false);
}

void BattleController::OnDestroy() {
  // A later controller may have taken over the instance, and its state must survive the end of
  // this one. Clearing IsInBattle lets the next scene start a battle when this one was left in the
  // middle.
  if (instance == this) {
    instance = nullptr;
    IsInBattle = false;
  }
}

void BattleController::BindButtons() {
  // The index is captured by value, so each button keeps its own number after the loop has moved
  // on.
  for (int i = 0; i < 3; ++i)
    if (auto* b = Under<Engine::Button>(powerButtons,
                                        "main/power" + std::to_string(i) + "/canvas2/image"))
      b->onClick += [this, i] { PowerClick(i); };
  if (auto* wild = Under<Engine::Button>(powerButtons, "wild/canvas2/image"))
    wild->onClick += [this] { WildClick(); };
  if (fleeButton) fleeButton->onClick += [this] { RunClick(); };
}

bool BattleController::Begin(const Battler& enemy, Reward reward, AfterBattle afterBattle,
                             EndScreen override_) {
  // One battle at a time: a second touch while one runs or ends is ignored.
  if (IsInBattle || duel_.running()) return false;
  // The player enters with the health left from before, not with a full bar: the maximum comes
  // from the constructor and cur_hp is then set from the user.
  UserInfo& user = UserInfo::User;
  Battler ally(user.max_health, user.magic_power, 0, 1, 1);
  ally.cur_hp = user.Health();
  duel_.combos = &PlayerInfo::powerCombo;
  // Canvas units are divided down to battle units here, and ShowProjectiles multiplies by the same
  // factor to get back. The duel needs both points before it starts.
  duel_.allyPoint = CanvasPoint(playerPoint.get()) * (1 / unitsPerBattleUnit);
  duel_.enemyPoint = CanvasPoint(enemyPoint.get()) * (1 / unitsPerBattleUnit);
  // When the duel refuses, the callbacks, IsInBattle and the screen are still untouched, so there
  // is nothing to undo.
  if (!duel_.Start(enemy, ally)) return false;
  reward_ = std::move(reward);
  after_ = std::move(afterBattle);
  end_screen_ = std::move(override_);
  // Rearms the latch that Update uses to start Ending once per battle.
  end_started_ = false;
  if (endScreen) endScreen->SetActive(false);
  IsInBattle = true;
  gameObject()->SetActive(true);
  // The battle screen covers the map: the world is not drawn under it.
  world_camera_ = Engine::Camera::main();
  // The camera is remembered because Camera::main looks only at enabled ones and could not find it
  // again for Ending to switch back on.
  if (world_camera_) world_camera_->SetEnabled(false);
  // Of the siblings only the one named BattleUI stays visible; Ending later shows Overlay again.
  if (Engine::GameObject* parent = gameObject()->parent())
    for (auto& sibling : parent->children())
      if (sibling.get() != gameObject()) sibling->SetActive(sibling->name() == "BattleUI");
  if (enemySprite) enemySprite->sprite = enemy.sprite;
  ScaleEnemy(1);  // a battle that enlarged its enemy leaves the next one at its own size
  if (enemyCharge) enemyCharge->sprite = Icon(enemy.element);
  // A button whose element the user has not unlocked is hidden, yet its icon is still set from the
  // duel's power for that slot.
  for (int i = 0; i < 3; ++i) {
    const std::string path = "main/power" + std::to_string(i);
    if (Engine::GameObject* button = powerButtons ? powerButtons->Find(path) : nullptr)
      button->SetActive(user.ElementUnlocked(duel_.button_power[size_t(i)].element));
    if (auto* image = Under<Engine::Image>(powerButtons, path + "/canvas2/image"))
      image->sprite = Icon(duel_.button_power[size_t(i)].element);
  }
  // Fills the bars at once, so the screen does not show the last battle's values until the first
  // Update.
  ShowBars();
  return true;
}

// The marks under powerLocations serve only to lay out places in the editor of the scene: their
// anchors are kept as four numbers and the marks are destroyed. The floating template shares that
// parent and is spared, since CastStart copies it.
void BattleController::ReadPowerLocations() {
  if (!powerLocations) return;
  for (auto& mark : powerLocations->children()) {
    if (mark.get() == floatingTemplate.get() || !mark->rectTransform()) continue;
    const Engine::RectTransform& r = *mark->rectTransform();
    spawn_rects_.push_back({r.anchorMin.x, r.anchorMin.y, r.anchorMax.x, r.anchorMax.y});
    Engine::Destroy(mark.get());
  }
}

void BattleController::CastStart(int buttonId) {
  if (!powerLocations || !floatingTemplate || buttonId < 0 || buttonId > 2) return;
  EnumCast::Play(SFX::launch, -0.3f, 0.7f);
  // Up to seven places at random, each as likely, in their order.
  std::vector<std::array<float, 4>> picked;
  const size_t n = spawn_rects_.size();
  // Selection sampling in one pass: a place is taken with the chance of places still wanted over
  // places still left. With ten places and seven wanted the first has 7 in 10; if it is taken, the
  // next has 6 in 9. With seven places or fewer, all are taken.
  for (size_t j = 0; j < n && picked.size() < kFloatingIcons; ++j)
    if (Corvix::Random::value() * float(n - j) <= float(kFloatingIcons - picked.size()))
      picked.push_back(spawn_rects_[j]);
  for (const auto& target : picked) {
    Engine::GameObject* icon = Engine::Instantiate(*floatingTemplate, powerLocations.get());
    icon->SetName("floating " + std::to_string(buttonId));
    icon->SetActive(true);
    if (auto* image = icon->GetComponent<Engine::Image>()) image->sprite = Icon(3 * buttonId);
    // The click handler holds a reference to its own icon, so it can tell whether the icon still
    // exists.
    Engine::Ref<Engine::GameObject> self(icon);
    if (auto* button = icon->GetComponent<Engine::Button>())
      button->onClick += [this, buttonId, self] {
        // A destroyed icon can linger for a moment, and a second click in that time must not fire
        // the power twice.
        if (!self || self->PendingDestroy()) return;
        Engine::Destroy(self.get());
        PowerClick(buttonId);
      };
    if (auto* drift = icon->GetComponent<scr_battle_power_many>())
      drift->SetTgtAndDelay(target, testDelay);
  }
}

void BattleController::ClearFloatingIcons() {
  if (!powerLocations) return;
  // Clears the copies but keeps the template for the next combo.
  for (auto& icon : powerLocations->children())
    if (icon.get() != floatingTemplate.get()) Engine::Destroy(icon.get());
}

void BattleController::PowerClick(int id) {
  // Set before the events play, because a combo launched by this click reads it to choose which
  // bonus icons to send.
  last_power_ = id;
  duel_.PowerClick(id);
  // Plays the events now, so the sound and the charge effect answer the click without waiting for
  // the next Update.
  PlayEvents();
}

void BattleController::WildClick() {
  duel_.WildClick();
  PlayEvents();
}

void BattleController::RunClick() {
  duel_.RunClick();
  ShowBars();
}

void BattleController::EndBattle(BattleEndStatus status) {
  // Only tells the duel; the next Update sees that it is ending and starts the Ending routine, so
  // every end takes the same path.
  duel_.End(status);
}

void BattleController::FixedUpdate() {
  // Contacts are stepped at the fixed rate, apart from the frame-rate work in Update.
  duel_.ContactStep();
}

void BattleController::Update() {
  if (!duel_.running()) return;
  // While the end is under way the effects go on fading, as Update keeps running during the end
  // screen.
  if (duel_.ending()) duel_.FadeEffects(Engine::Time::deltaTime());
  duel_.Update(Engine::Time::deltaTime());
  // Events come before the views: a launch event looks its shot up in the duel as this step left
  // it.
  PlayEvents();
  ShowProjectiles();
  ShowBars();
  // The duel stays in its ending state for many frames while the routine waits, so the latch keeps
  // a second Ending from starting. The outcome is read without a test and must be set whenever
  // ending() is true.
  if (duel_.ending() && !end_started_) {
    end_started_ = true;
    (void)StartRoutine(Ending(*duel_.outcome()));
  }
}

void BattleController::PlayEvents() {
  // What e.value means depends on the kind: an amount to emit for a tap, a projectile id for a
  // launch.
  for (const DuelEvent& e : duel_.events) {
    switch (e.kind) {
      case DuelEvent::Tap:
        EnumCast::Play(SFX::bubble, 1, 0.5f);
        if (charge) charge->Emit(e.value);
        break;
      case DuelEvent::PlayerFires:
        if (playerAnimator) playerAnimator->Play("attack");
        break;
      case DuelEvent::EnemyFires:
        if (enemyAnimator) enemyAnimator->Play("attack");
        break;
      case DuelEvent::Launch: {
        EnumCast::Play(SFX::launch, -0.3f, 0.2f);
        // A combo (a mixed colour) sends bonus icons of the power that finished it.
        const auto* shot = duel_.Find(e.value);
        // Elements are bit sets, and x & -x keeps the lowest bit. For 3 that gives 1, which
        // differs, so the shot is mixed; for 4 it gives 4, a single colour. Shots of other teams,
        // and those already gone, send nothing.
        if (shot && shot->team == 0 && shot->element != (shot->element & -shot->element))
          CastStart(last_power_);
        break;
      }
      case DuelEvent::PlayerHit:
        EnumCast::Play(SFX::hit, -0.2f, 0.5f);
        Engine::Device::Vibrate();
        break;
      case DuelEvent::EnemyHit:
        EnumCast::Play(SFX::slime_splash, -0.2f, 0.6f);
        break;
      // Nothing to show for these; the end itself is picked up in Update through ending().
      case DuelEvent::Clash:
      case DuelEvent::Ended:
        break;
    }
  }
  // Emptied after playing, or the same events would sound again on the next call.
  duel_.events.clear();
}

// Matches the views to the duel's projectiles by id: a known id keeps its view, a new one gets a
// copy of the template, and views whose projectile is gone are destroyed.
void BattleController::ShowProjectiles() {
  if (!powerHolder || !powerTemplate) return;
  Engine::Rect holder =
      powerHolder->rectTransform() ? powerHolder->rectTransform()->WorldRect() : Engine::Rect{};
  std::map<int, Engine::Ref<Engine::GameObject>> shown;
  for (const auto& p : duel_.projectiles) {
    // Tests count first, since indexing views_ with a new id would insert an empty entry.
    Engine::Ref<Engine::GameObject> view = views_.count(p.id) ? views_[p.id] : nullptr;
    if (!view) {
      view = Engine::Instantiate(*powerTemplate, powerHolder.get());
      view->SetName("power " + std::to_string(p.id));
      view->SetActive(true);
      // The icon is set only on creation, and an unknown power shows as black instead of revealing
      // its element.
      if (auto* image = view->GetComponent<Engine::Image>())
        image->sprite = Icon(p.unknown ? BattleEngine::Element::black : p.element);
    }
    if (auto* rect = view->rectTransform()) {
      // Both anchors go to the holder's bottom-left corner, so the position is an offset from
      // there. At 100 units per battle unit, a shot at (3, 2) in a holder at (50, 0) lands at
      // (250, 200).
      rect->anchorMin = rect->anchorMax = {0, 0};
      rect->anchoredPosition =
          p.position * unitsPerBattleUnit - Engine::Vector2{holder.x, holder.y};
      rect->localScale = {p.scale, p.scale, 1};
    }
    // Only the first child spins, in proportion to the shot's speed, so the number on the view
    // stays upright when it is another child.
    if (view->childCount() > 0)
      view->child(0)->transform().localRotation -= p.speed * Engine::Time::deltaTime() * 10;
    if (auto* number = view->Find("number"))
      if (auto* text = number->GetComponent<Engine::Text>()) text->text = std::to_string(p.power);
    if (auto* spark = view->Find("spark")) spark->SetActive(p.spark);
    shown[p.id] = view;
  }
  // Runs before the swap, while views_ still holds the views of the previous call.
  for (auto& [id, view] : views_)
    if (!shown.count(id) && view) Engine::Destroy(view.get());
  views_ = std::move(shown);
}

// Reads the duel and changes nothing in it, so it can be called at any point of a battle. The
// alphas are bounded on one side only: the flash may not fall below 0, the blink and the charge
// may not pass 1.
void BattleController::ShowBars() {
  if (enemyHp) enemyHp->fillAmount = Fraction(duel_.enemy.cur_hp, duel_.enemy.max_hp);
  if (playerHp) playerHp->fillAmount = Fraction(duel_.ally.cur_hp, duel_.ally.max_hp);
  if (damageFlash) damageFlash->color = {1, 0, 0, std::max(0.0f, duel_.flashAlpha)};
  if (enemySprite) enemySprite->color = {1, 1, 1, std::min(1.0f, duel_.blinkAlpha)};
  if (enemyCharge) enemyCharge->color = {1, 1, 1, std::min(1.0f, duel_.ChargeAlpha())};
  if (fleeBar) fleeBar->fillAmount = duel_.button_run.progress;
  for (int i = 0; i < 3; ++i)
    if (auto* bar = Under<Engine::Image>(powerButtons,
                                         "main/power" + std::to_string(i) + "/canvas2/charge"))
      bar->fillAmount = duel_.button_power[size_t(i)].progress;
  if (auto* wild = Under<Engine::Button>(powerButtons, "wild/canvas2/image")) {
    wild->interactable = duel_.wildInteractable;
    if (auto* image = wild->GetComponent<Engine::Image>())
      image->sprite = Icon(duel_.button_power_wild.element);
  }
}

void BattleController::ScaleEnemy(float scale) {
  if (enemySprite) enemySprite->transform().localScale = {scale, scale, 1};
}

// A missing object or one without a rectangle counts as the origin, so Begin can still start the
// duel.
Engine::Vector2 BattleController::CanvasPoint(Engine::GameObject* object) const {
  if (!object || !object->rectTransform()) return {};
  return object->rectTransform()->WorldRect().Center();
}

Engine::Routine BattleController::Ending(BattleEndStatus status) {
  UserInfo& user = UserInfo::User;
  // Stored before the end screen runs, so that whatever the screen does to the health afterwards
  // is kept and goes out with the update.
  user.Health(duel_.ally.cur_hp);
  for (auto& [id, view] : views_)
    if (view) Engine::Destroy(view.get());
  views_.clear();
  ClearFloatingIcons();
  ShowBars();
  // A caller's end screen replaces the default one entirely, including its experience reward and
  // messages.
  Engine::Routine screen = end_screen_ ? end_screen_(status) : DefaultEndScreen(status);
  co_await screen;
  // The health and the experience go to the server once the reward is in; on the manager, so
  // that leaving the scene does not cut the update short.
  (void)General::StartRoutine(user.UpdateBattleStats());
  // Begin also tests duel_.running(), so a new battle has to wait for Close below as well.
  IsInBattle = false;
  if (world_camera_) world_camera_->SetEnabled(true);
  if (Engine::GameObject* parent = gameObject()->parent())
    if (Engine::GameObject* overlay = parent->Find("Overlay")) overlay->SetActive(true);
  duel_.Close();
  gameObject()->SetActive(false);
  // Every win counts for the hunt missions, the map's slimes and the class boss alike.
  const Battler& fallen = duel_.enemy;
  // Read after Close, which must therefore leave the enemy's fields in place. A negative kill_id
  // marks an enemy that counts for no kill.
  if (status == BattleEndStatus::Win && fallen.kill_id >= 0)
    EnemyKill::OnKill({fallen.kill_id, fallen.kill_level});
  if (after_) after_(status);
  // Comes last because it leaves the scene, so the caller has heard the result by then. With an
  // end screen of its own, the caller decides where a defeat leads.
  if (status == BattleEndStatus::Lose && !end_screen_) General::LoadScene("Perfil", true);
}

// Waits for its popup before returning, which holds Ending, and with it the return to the map,
// until the message is over.
Engine::Routine BattleController::DefaultEndScreen(BattleEndStatus status) {
  if (endScreen) endScreen->SetActive(true);
  UserInfo& user = UserInfo::User;
  switch (status) {
    case BattleEndStatus::Lose: {
      Corvix::Prefs::B["msg derrotado"] = true;
      PlayerInfo::Recovery(1);
      if (enemyAnimator) enemyAnimator->Play("clip_battleui_battle_lost");
      auto shown = Corvix::UserInput::Popup("Voce foi derrotado!", 3);
      co_await shown;
      break;
    }
    case BattleEndStatus::Run: {
      auto shown = Corvix::UserInput::Popup("Voce conseguiu escapar.", 1.5f);
      co_await shown;
      break;
    }
    case BattleEndStatus::Win: {
      int gold = 0, exp = 0;
      std::map<int, int> itens;
      std::optional<std::string> text;
      // The reward callback fills in the amounts and may return three things: no value for the
      // standard message, an empty text for none, or its own text. Without a callback the duel's
      // default rewards apply.
      if (reward_)
        text = reward_(gold, exp, itens);
      else
        BattleEngine::Duel::DefaultRewards(duel_.enemy, gold, exp, itens);
      if (!text) text = "Inimigo Derrotado!\nExperiencia + " + std::to_string(exp);
      reward_text_ = *text;
      // Added before the popup, so the experience is already in when Ending sends the stats.
      Experience(user, user.Experience() + exp);
      // An empty text means no message: no popup stands empty on the screen.
      if (!text->empty()) {
        auto shown = Corvix::UserInput::Popup(*text, 1.5f);
        co_await shown;
      }
      if (enemyAnimator) enemyAnimator->Play("clip_battleui_battle_win");
      break;
    }
  }
  if (endScreen) endScreen->SetActive(false);
}

// The quoted names are the ones layouts use for these fields, so renaming one here leaves a layout
// with the old name unbound.
void RegisterBattleComponents() {
  Engine::Registry::Type<BattleController>("BattleController")
      .Field("enemySprite", &BattleController::enemySprite)
      .Field("enemyCharge", &BattleController::enemyCharge)
      .Field("enemyHp", &BattleController::enemyHp)
      .Field("playerHp", &BattleController::playerHp)
      .Field("damageFlash", &BattleController::damageFlash)
      .Field("fleeBar", &BattleController::fleeBar)
      .Field("playerPoint", &BattleController::playerPoint)
      .Field("enemyPoint", &BattleController::enemyPoint)
      .Field("powerHolder", &BattleController::powerHolder)
      .Field("powerTemplate", &BattleController::powerTemplate)
      .Field("powerButtons", &BattleController::powerButtons)
      .Field("endScreen", &BattleController::endScreen)
      .Field("avatarImage", &BattleController::avatarImage)
      .Field("fleeButton", &BattleController::fleeButton)
      .Field("charge", &BattleController::charge)
      .Field("playerAnimator", &BattleController::playerAnimator)
      .Field("enemyAnimator", &BattleController::enemyAnimator)
      .Field("unitsPerBattleUnit", &BattleController::unitsPerBattleUnit)
      .Field("powerLocations", &BattleController::powerLocations)
      .Field("floatingTemplate", &BattleController::floatingTemplate)
      .Field("testDelay", &BattleController::testDelay);
}

}  // namespace Zelkora
