#pragma once
// Server records of the game's screens, as the API sends them, with the client state every screen
// shares and the behaviour that needs nothing above the API (net/records.cpp, net/user_info.cpp).
// What needs a higher floor is added there: the player's record is completed by ParseValues in
// accounts/user_info.h, which decodes the avatar and applies the experience curve.

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "corvix/dates.h"
#include "corvix/inventory.h"
#include "engine/core/routine.h"
#include "engine/http/image.h"
#include "engine/json/json.h"

namespace Zelkora {

class AvatarSet;

enum class UserRole { player = 0, prof = 1, manager = 2, ceo = 3, admin = 4 };

// The player's account and progress record ("user/login", "user/details").
struct UserInfo {
  int id = 0;
  int experience = 0;
  int magic_power = 0;
  int combo = 0;
  int health = 0;
  int money = 0;
  int role_id = 0;
  int combo_times = 0, combo_max = 0, king_times = 0;
  int answers = 0, right = 0, wrong = 0;
  int likes = 0, likes_given = 0;
  bool is_king = false;
  bool verified = false;
  bool in_quiz = false;
  bool is_guest = false;
  bool underaged = false;
  std::string username, nickname, name, email, guardian_email, phone_number;
  std::string avatar_json, avatar_parts, avatar_colors;
  std::string unlocked_elements;
  std::string mission_board;
  std::string health_date;
  std::string mission_daily;
  std::string hunt_time, max_hunt_time;
  std::string hunt_date;
  // Kept by the client only; a secret, so never part of the JSON form.
  std::string apiToken;

  ENGINE_JSON_RECORD(id, experience, magic_power, combo, health, money, role_id, combo_times,
                     combo_max, king_times, answers, right, wrong, likes, likes_given, is_king,
                     verified, in_quiz, is_guest, underaged, username, nickname, name, email,
                     guardian_email, phone_number, avatar_json, avatar_parts, avatar_colors,
                     unlocked_elements, mission_board, health_date, mission_daily, hunt_time,
                     max_hunt_time, hunt_date)

  // Completed by the client: ParseValues (accounts/user_info.h) fills these from the fields above.
  UserRole role = UserRole::player;
  std::shared_ptr<AvatarSet> avatar;
  std::vector<int> elements;
  Corvix::DateTime healthChanged = Corvix::kMinDateTime;
  Corvix::DateTime dailyMissionDate = Corvix::kMinDateTime;
  Corvix::DateTime huntDate = Corvix::kMinDateTime;
  Corvix::TimeSpan huntTime{}, maxHuntTime{};
  int max_health = 0;
  int level = 1;
  // Items carried, by item id (potions are item 1). The server keeps no items: the bag lives
  // with the record on the device.
  Corvix::Inventory::BagInventory<int> inventory{std::numeric_limits<float>::max(), nullptr};

  // The signed-in player's record.
  static UserInfo User;

  // The stored health plus what has come back since healthChanged, within 0..max_health; the
  // setter stores a value clamped to that range as of now.
  int Health() const;
  void Health(int value);
  // Written with Experience(user, value) of accounts/user_info.h, which also sets the level.
  int Experience() const { return experience; }
  bool HasPermission(UserRole minimum) const { return role >= minimum; }
  bool IsAdmin() const { return role == UserRole::admin; }
  bool ElementUnlocked(int element) const;
  // Sends the health and the experience to the server ("user/set").
  Engine::Routine UpdateBattleStats();
  std::string ToString() const;
};

inline UserInfo UserInfo::User;

// A subject offered to the player ("quiz/available").
struct QuizInfo {
  int id = 0;
  int questions = 0;
  std::string name;
  ENGINE_JSON_RECORD(id, questions, name)
};

// One question as the server hands it out ("quiz/get").
struct Question {
  int id = 0;
  int No = 0;
  int score = 0;
  std::string text;
  std::string opt0, opt1, opt2, opt3, opt4;
  std::string link;
  std::string subject;
  std::string image_filename;
  bool multichoice = false;
  bool answered = false;
  ENGINE_JSON_RECORD(id, No, score, text, opt0, opt1, opt2, opt3, opt4, link, subject,
                     image_filename, multichoice, answered)

  // Completed by the client (ConvertOptionsToArray).
  struct Option {
    int id = 0;     // 0 for opt0 ... 4 for opt4
    int value = 0;  // the answer bit, 1 << id
    std::string text;
    explicit operator bool() const { return !text.empty(); }
  };
  static constexpr int kOptionCount = 5;
  std::vector<Option> options;                       // display order, always five once built
  std::shared_ptr<const Engine::Http::Image> image;  // the decoded picture, when one arrived

  bool HasImage() const { return !image_filename.empty(); }
  // Builds the five options (bits 1 .. 16) and shuffles their display order.
  void ConvertOptionsToArray();
  // The same question whatever its texts say.
  bool operator==(const Question& other) const { return id == other.id; }
};

// A ranking the player may see ("ranking/visible", "ranking/prof/all").
struct Ranking {
  std::string type;
  int id = 0;
  std::string name = ".";
  ENGINE_JSON_RECORD(type, id, name)
};

// One ranking row, also a player's details ("ranking/user/details").
struct RankingCard {
  int place = 0;
  int user_id = 0;
  int score = 0;
  int combo = 0;
  int experience = 0;
  int level = 0;
  std::string name;
  std::string nickname;
  std::string avatar_parts, avatar_colors;
  bool is_king = false;
  Corvix::DateTime last_poke = Corvix::kMinDateTime;  // a date: not read from JSON
  ENGINE_JSON_RECORD(place, user_id, score, combo, experience, level, name, nickname, avatar_parts,
                     avatar_colors, is_king)
};

// One badge ("user/badges").
struct BadgeInfo {
  int id = 0;
  int goal_value = 0;
  int sort_order = 0;
  int rarity = 0;
  int progress = 0;
  float progress_percent = 0;
  bool acquired = false;
  std::string name;
  std::string brief;
  std::string goal_key;
  ENGINE_JSON_RECORD(id, goal_value, sort_order, rarity, progress, progress_percent, acquired, name,
                     brief, goal_key)
};

// A class boss dungeon ("battle/boss/all", "battle/boss/open").
struct BossDungeon {
  int id = 0;
  int boss_hp = 0;
  int boss_level = 0;
  std::string name;
  std::string boss_time;
  ENGINE_JSON_RECORD(id, boss_hp, boss_level, name, boss_time)
};

}  // namespace Zelkora
