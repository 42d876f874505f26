#pragma once
// scr_scene_profile, the home page of "Perfil": the player's avatar, nickname, id, magic power,
// combo and level, the buttons to the other pages, the daily reward and the poke poll.

#include <memory>
#include <string>

#include "corvix/dates.h"
#include "corvix/timers.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora {

class scr_scene_profile : public Engine::Behaviour<scr_scene_profile> {
 public:
  static constexpr int kDailyExperience = 20;
  // The daily reward's potions: two of item 1.
  static constexpr int kDailyPotion = 1;
  static constexpr int kDailyPotions = 2;
  static constexpr float kPokePeriod = 40;
  static constexpr float kPokeRepollAfter = 10;
  static inline std::unique_ptr<Corvix::TimerClock> pokerTimer;
  // False from the home page's entry until its opening messages (privacy policy, daily reward,
  // lost-battle messages) are done, so that other popups wait their turn.
  static inline bool greeted = false;

  std::string bgm;
  Engine::Ref<Engine::GameObject> avatar, avatarExpanded;
  Engine::Ref<Engine::GameObject> moreInfo;
  Engine::Ref<Engine::Text> windowTitle;
  Engine::Ref<Engine::GameObject> editNickname;
  Engine::Ref<Engine::Text> scoreText, idText, comboText, levelText, availableText, registerText;
  Engine::Ref<Engine::Image> nightFade;  // the night over the page, as on the map
  Engine::Ref<Engine::Button> evolveButton, rankingButton, huntButton, wardrobeButton,
      registerButton, moreInfoButton, feedButton;

  std::string_view TypeName() const override { return "scr_scene_profile"; }
  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void TryEvolve();
  void TryRanking();
  void TryHunt();
  void EditNick();

  // What the hunt button leads to once the feature is open.
  enum class Hunt { TooWeak, Go, Rest, ResetFirst };
  static Hunt HuntChoice(const UserInfo& user, Corvix::DateTime now);

  // The id line: "id convidado: " and the stored guest id, or "id:" and the number.
  static std::string IdText(const UserInfo& user, const std::string& guestId);
  // Whole quizzes of 5 still available.
  static int AvailableQuizzes(int questions) { return questions / 5; }
  // The daily reward is due when the last one was given before today.
  static bool DailyRewardDue(const UserInfo& user, Corvix::DateTime now);
  // The one player update of the reward: the date and the experience it adds, together, so
  // that the next account fetch keeps the experience.
  static std::string DailyRewardFields(Corvix::DateTime now, int experience);
  Engine::Routine entry;

 private:
  Engine::Routine Enter();
  Engine::Routine Messages();
  Engine::Routine DailyReward();
  static Engine::Routine RetrieveData();
  Engine::Routine _TryHunt();
  Engine::Routine _EditNick();
  void FillTexts();
  void OpenPage(const char* name);
};

// scr_scene_profile_btn_cacar: the hunt button's gauge (ready when the recovery after a lost
// battle is over) and the player's health bar.
class scr_scene_profile_btn_cacar : public Engine::Behaviour<scr_scene_profile_btn_cacar> {
 public:
  Engine::Ref<Engine::Image> image;
  Engine::Ref<Engine::Image> health;
  Engine::Ref<Engine::Image> gray;
  Engine::Ref<Engine::Button> button;

  std::string_view TypeName() const override { return "scr_scene_profile_btn_cacar"; }
  void Awake() override;
  void Update() override;
  static float Gauge(float recovery);
};

void RegisterSocialComponents();

}  // namespace Zelkora
