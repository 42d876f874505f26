/*
 * Makes the objectives that count something and the missions built from them. Hunts count through
 * kill events and clicks through the frame's input, while statistics copy a number from the
 * player's record. The functions inside an objective are not stored in the board file, so a
 * mission carries a tag from which Rebind builds the counting kind again after a load.
 */
#include "missions/objectives.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "battle/enemy_kill.h"
#include "corvix/prompts.h"
#include "corvix/random.h"
#include "engine/ui/input.h"
#include "missions/mission_board.h"
#include "net/records.h"

namespace Zelkora {
namespace Objectives {

std::shared_ptr<Objective> Hunt(int enemy, int amount) {
  auto objective = std::make_shared<Objective>("kill enemy x", amount);
  // The handler holds the objective weakly: a forgotten subscription cannot keep it alive or
  // count for a dead one.
  auto subscription = std::make_shared<int>(0);
  // The handler below is stored in the objective itself, so a strong pointer here would form a
  // cycle and never free it.
  std::weak_ptr<Objective> weak = objective;
  objective->registerAction = [subscription, weak, enemy](Objective&, bool on) {
    // The shared number carries the subscription from the call that begins it to the later one
    // that ends it.
    Corvix::Mission::Objective::Register<const EnemyKill::KillData&>(
        on,
        [weak, enemy](const EnemyKill::KillData& kill) {
          auto counting = weak.lock();
          if (counting && kill.id == enemy) counting->Current(counting->Current() + 1);
        },
        EnemyKill::OnKill, *subscription);
  };
  return objective;
}

void _Click(Objective& objective) {
  const auto& events = Engine::Input::pointerEvents();
  const bool pressed = std::ranges::any_of(events, [](const Engine::PointerEvent& e) {
    return e.kind == Engine::PointerEvent::Kind::Down;
  });
  if (pressed) objective.Current(objective.Current() + 1);
}

std::shared_ptr<Objective> Click(int amount) {
  return std::make_shared<Objective>("click many times", amount, &_Click);
}

namespace UserInfo {

void Statistic::Update() {
  // Sets rather than adds, so earlier play counts: with 40 answers on record the first update
  // already passes 40.
  Current(Value());
}

using Record = ::Zelkora::UserInfo;
// Inside this namespace UserInfo means the namespace, so the player's class is reached as Record.
int answer::Value() const {
  return Record::User.answers;
}
int answer_r::Value() const {
  return Record::User.right;
}
int answer_w::Value() const {
  return Record::User.wrong;
}
int combo::Value() const {
  return Record::User.combo;
}
int combo_max::Value() const {
  return Record::User.combo_max;
}
int combo_times::Value() const {
  return Record::User.combo_times;
}
int king_times::Value() const {
  return Record::User.king_times;
}
int become_king::Value() const {
  // A yes or no, not a tally: three reigns still give 1.
  return Record::User.king_times > 0 ? 1 : 0;
}
int likes::Value() const {
  return Record::User.likes;
}
int likes_given::Value() const {
  return Record::User.likes_given;
}

namespace {
template <class T>
std::shared_ptr<Objective> New(int goal) {
  return std::make_shared<T>(goal);
}
using Maker = std::shared_ptr<Objective> (*)(int);
// The size must match the entries: one missing would leave an empty key with a null maker.
constexpr std::array<std::pair<std::string_view, Maker>, 10> kKeys{{
    {"answer", &New<answer>},
    {"answer_r", &New<answer_r>},
    {"answer_w", &New<answer_w>},
    {"combo", &New<combo>},
    {"combo_max", &New<combo_max>},
    {"combo_times", &New<combo_times>},
    {"king_times", &New<king_times>},
    {"become_king", &New<become_king>},
    {"likes", &New<likes>},
    {"likes_given", &New<likes_given>},
}};
}  // namespace

std::shared_ptr<Objective> Make(std::string_view key, int goal) {
  for (const auto& [name, make] : kKeys)
    if (name == key) return make(goal);
  return nullptr;
}

}  // namespace UserInfo
}  // namespace Objectives

namespace Missions {

namespace {
// These texts are saved with the mission, so changing one leaves boards already stored without
// their rebinding.
constexpr std::string_view kHuntTag = "hunt:", kClickTag = "click";
}

std::shared_ptr<Mission> Hunt(int enemy, int amount, std::function<bool()> reward) {
  auto mission =
      Mission::Make("Hunt Enemies", " brif", std::move(reward), {Objectives::Hunt(enemy, amount)});
  mission->tag = std::string(kHuntTag) + std::to_string(enemy);
  return mission;
}

std::shared_ptr<Mission> Click(int amount) {
  auto mission = Mission::Make("Click", "", {}, {Objectives::Click(amount)});
  mission->tag = kClickTag;
  return mission;
}

void Rebind(Mission& mission) {
  if (mission.Objectives.size() != 1 || !mission.Objectives[0]) return;
  const std::string_view tag = mission.tag;
  const Corvix::Mission::Objective& loaded = *mission.Objectives[0];
  std::shared_ptr<Objective> fresh;
  if (tag.starts_with(kHuntTag)) {
    int enemy = 0;
    const auto digits = tag.substr(kHuntTag.size());
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), enemy);
    // The whole rest must be a number: "hunt:7" gives monster 7, "hunt:7x" leaves the mission as
    // loaded.
    if (error != std::errc() || end != digits.data() + digits.size()) return;
    fresh = Objectives::Hunt(enemy, loaded.Goal);
  } else if (tag == kClickTag) {
    fresh = Objectives::Click(loaded.Goal);
  } else {
    return;
  }
  // The stored state (counter, progress, flags, the back reference) onto the counting kind.
  static_cast<Corvix::Mission::Objective&>(*fresh) = loaded;
  // Only the base part was copied, so the new objective keeps its own update and register
  // functions. The swap comes after the copy, since loaded refers to the object this may free.
  mission.Objectives[0] = fresh;
}

void GenerateRandomMission() {
  using Corvix::Random;
  const std::string name = "missao" + std::to_string(Random::RangeInt(1, 20));
  MissionBoard::AddMission(Mission::Make(name, "descriaçao",
                                         [] {
                                           (void)Corvix::UserInput::Popup(kRandomRewardText);
                                           // The prompt is not waited for; the reward counts as
                                           // given at once.
                                           return true;
                                         },
                                         {Objectives::Click(Random::RangeInt(8, 15))}));
  MissionBoard::AddMission(Click(Random::RangeInt(1, 20)));
}

void Starting() {
  // The empty reward makes Mission::Reward answer true.
  MissionBoard::AddMission(Hunt(kStartingMonster, kStartingKills, {}));
}

}  // namespace Missions
}  // namespace Zelkora
