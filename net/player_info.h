#pragma once
// Zelkora::PlayerInfo: game rules tied to the player — the level at which each feature opens,
// the battle's power combos and the recovery period after a lost battle. They read only the
// player's record, so they stand beside it for every floor above (the wardrobe among them).

#include <array>
#include <chrono>
#include <vector>

#include "corvix/combo_list.h"
#include "engine/core/time.h"
#include "engine/json/json.h"
#include "net/records.h"

namespace Zelkora {

enum class LevelFeature {
  Power1 = 0,
  Power2 = 1,
  Power3 = 2,
  GlobalRanking = 3,
  Poke = 4,
  ChangeAvatar = 5,
  FullColor = 6,
  ClassBoss = 7,
  Avatar_Set1 = 8,
  Avatar_Set2 = 9,
  Avatar_Acc1 = 10,
  Avatar_Acc2 = 11,
  Avatar_GoldCrown = 12,
  Length = 13,
};

class PlayerInfo {
 public:
  static constexpr std::array<int, static_cast<int>(LevelFeature::Length)> featureLevel = {
      1, 3, 7, 0, 5, 10, 13, 15, 11, 16, 12, 18, 20};

  // Whether the signed-in player's level opens the feature; false for a value outside the table.
  static bool CheckFeature(LevelFeature feature) {
    const int index = static_cast<int>(feature);
    if (index < 0 || index >= static_cast<int>(featureLevel.size())) return false;
    return UserInfo::User.level >= featureLevel[static_cast<size_t>(index)];
  }

  // Element sequences of the battle's power button and the element each one casts.
  static inline const Corvix::Battle::ComboList<int, int> powerCombo = [] {
    Corvix::Battle::ComboList<int, int> combos;
    combos.Add("", 5, {4, 1, 4, 1});
    combos.Add("", 5, {1, 4, 1, 4});
    combos.Add("", 3, {2, 1, 2, 1});
    combos.Add("", 3, {1, 2, 1, 2});
    combos.Add("", 6, {4, 2, 4, 2});
    combos.Add("", 6, {2, 4, 2, 4});
    return combos;
  }();

  // The current recovery period after a defeat; none has started at first.
  static inline Engine::Time::WallClock::time_point recoveryDate{};
  static inline std::chrono::seconds recoveryTime{0};

  // Starts a recovery of that many whole minutes (a negative length counts as none).
  static void Recovery(float minutes);
  // The part of the period still ahead: 1 when it starts, 0 when it ends, below 0 afterwards.
  // Without a period (or one of no length) the recovery is over: 0.
  static float Recovery();

  // Wraps an array as a JSON object: {"data": [...]}.
  template <class T>
  struct JsonEnvelope {
    std::vector<T> data;
    ENGINE_JSON_RECORD(data)
  };
};

}  // namespace Zelkora
