#pragma once
// The mission board: the missions in progress and the completed ones, advanced every frame,
// with a panel of cards ("Mission Board") that every scene laying one out shares. The board
// keeps itself in a file of the data folder between runs.

#include <memory>
#include <string>
#include <vector>

#include "corvix/daily_missions.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "missions/mission.h"

namespace Zelkora {

class MissionBoardUI;

class MissionBoard : public Engine::Behaviour<MissionBoard> {
 public:
  static constexpr const char* kFileName = "missionboard.data";
  static inline Engine::Ref<MissionBoard> instance;
  static inline std::vector<std::shared_ptr<Mission>> InProgress;
  static inline std::vector<std::shared_ptr<Mission>> Completed;
  // The daily calendar of the data folder, kept beside the board and saved with it.
  static inline std::unique_ptr<Corvix::DailyMission> calendar;

  std::string_view TypeName() const override { return "MissionBoard"; }
  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Gives the mission a card on the panel (when there is one: without, the card is left out
  // with a log line), appends it to InProgress and enables it.
  static void AddMission(const std::shared_ptr<Mission>& mission);

  // The stored form: the count and the missions in progress, then the completed ones.
  static bool Save(const std::string& path);
  // Reads a whole board before it replaces the lists: a bad file leaves the board as it was.
  // False (Error() says why) then.
  static bool Load(const std::string& path);
  static std::vector<uint8_t> ToBytes();
  static std::string ToBase64();
  static bool FromBase64(const std::string& text);
  static const std::string& Error() { return error_; }

  // The game's start: the kept object "Mission Controller", its board file and the calendar
  // file (a damaged one is set aside and logged, and that part starts empty).
  static void Init();
  static void Clear();
  // "done/all" of the missions in progress, for the home page.
  static std::string Summary();

 private:
  static void RefreshCard(Mission& mission);
  static inline std::string error_;
};

class MissionBoardUI : public Engine::Behaviour<MissionBoardUI> {
 public:
  static inline Engine::Ref<MissionBoardUI> instance;
  Engine::Ref<Engine::GameObject> content;
  Engine::Ref<Engine::GameObject> templateCard;

  std::string_view TypeName() const override { return "MissionBoardUI"; }
  void Start() override;
  // A copy of the card template in the content, shown; none without a template.
  Engine::GameObject* NewCard() const;
};

// scr_scene_missions, the page "Missões": the board's panel and the way back.
class scr_scene_missions : public Engine::Behaviour<scr_scene_missions> {
 public:
  Engine::Ref<Engine::Button> back;
  std::string_view TypeName() const override { return "scr_scene_missions"; }
  void Awake() override;
};

void RegisterMissionComponents();

}  // namespace Zelkora
