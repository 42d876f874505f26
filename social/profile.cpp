#include "social/profile.h"

#include <ctime>

#include "avatar/avatar.h"
#include "avatar/wardrobe.h"
#include "corvix/audio.h"
#include "corvix/configs.h"
#include "corvix/menu_controller.h"
#include "corvix/prefs.h"
#include "corvix/prompts.h"
#include "corvix/templates.h"
#include "corvix/text.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "net/api.h"
#include "net/web_server.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

constexpr const char* kRewardText =
    "Recompensa Diária: Você ganhou um bonus de 20 de experiencia e 2x Poção de Autoestima!\n "
    "Entre todo dia para fazer sua lição de casa e ganhar um bonus.";

void SetText(const Engine::Ref<Engine::Text>& text, const std::string& value) {
  if (text) text->text = value;
}

void Bind(const Engine::Ref<Engine::Button>& button, std::function<void()> action) {
  if (button) button->onClick += std::move(action);
}

}  // namespace

Corvix::DateTime scr_scene_profile::LocalNow() {
  using namespace std::chrono;
  const auto now = Engine::Time::Now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto day = local_days{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
  return Corvix::DateTime{day.time_since_epoch()} + hours{local.tm_hour} + minutes{local.tm_min} +
         seconds{local.tm_sec};
}

std::string scr_scene_profile::IdText(const UserInfo& user, const std::string& guestId) {
  return user.is_guest ? "id convidado: " + guestId : "id:" + std::to_string(user.id);
}

bool scr_scene_profile::DailyRewardDue(const UserInfo& user, Corvix::DateTime now) {
  return user.dailyMissionDate < std::chrono::floor<std::chrono::days>(now);
}

std::string scr_scene_profile::DailyRewardFields(Corvix::DateTime now, int experience) {
  return "mission_daily=" + Corvix::Extensions::SQL(now) +
         ",experience=" + std::to_string(experience);
}

void scr_scene_profile::Awake() {
  Bind(evolveButton, [this] { TryEvolve(); });
  Bind(rankingButton, [this] { TryRanking(); });
  Bind(wardrobeButton, [this] { OpenPage("Vestiario"); });
  Bind(registerButton, [this] { OpenPage("Cadastro"); });
  Bind(moreInfoButton, [this] {
    if (moreInfo && moreInfo->parent()) moreInfo->parent()->SetActive(true);
  });
  if (moreInfo && moreInfo->parent())
    if (auto* close = moreInfo->parent()->GetComponent<Engine::Button>())
      close->onClick += [this] { moreInfo->parent()->SetActive(false); };
}

void scr_scene_profile::OnEnable() {
  entry = StartRoutine(Enter());
}

void scr_scene_profile::Update() {
  if (pokerTimer) pokerTimer->Update(kPokePeriod);
}

void scr_scene_profile::OpenPage(const char* name) {
  if (auto* menu = Corvix::MenuController::instance.get()) menu->Open(name);
}

void scr_scene_profile::TryEvolve() {
  if (!WebServer::FeatureBlocked("quiz", true)) OpenPage("Temas");
}

void scr_scene_profile::TryRanking() {
  if (!WebServer::FeatureBlocked("ranking", true)) OpenPage("Ranking");
}

Engine::Routine scr_scene_profile::Enter() {
  co_await General::WaitInitialization();
  Engine::Routine admin = WebServer::TestADMLogin();
  co_await admin;
  const UserInfo& user = UserInfo::User;
  if (user.nickname.empty() || WebServer::noAvatar) {
    OpenPage("Vestiario");
    co_return;
  }
  Corvix::Audio::PlayBGM(bgm, 1);
  if (user.avatar && avatar) user.avatar->Mount(avatar.get(), user.combo, user.is_king);
  FillTexts();
  if (!pokerTimer) {
    pokerTimer = std::make_unique<Corvix::TimerClock>(true, [] {
      if (General::instance) (void)General::StartRoutine(RetrieveData());
    });
    pokerTimer->ForceTrigger();
  } else if (pokerTimer->Time() > kPokeRepollAfter) {
    pokerTimer->ForceTrigger();
  }
  (void)StartRoutine(Messages());
  General::DoneWaiting();
}

void scr_scene_profile::FillTexts() {
  const UserInfo& user = UserInfo::User;
  SetText(windowTitle, user.nickname);
  if (editNickname) {
    editNickname->SetActive(user.is_guest);
    if (auto* parent = editNickname->parent())
      if (auto* button = parent->GetComponent<Engine::Button>())
        button->interactable = user.is_guest;
  }
  SetText(scoreText, std::to_string(user.magic_power));
  SetText(idText, IdText(user, Corvix::Configs::S["guest_id"].Get()));
  SetText(comboText, "Combo x" + std::to_string(user.combo));
  if (comboText) comboText->color = General::ComboColor(user.combo);
  SetText(levelText, "Level " + std::to_string(user.level));
  SetText(availableText, std::to_string(AvailableQuizzes(WebServer::AvailableQuestions())));
  SetText(registerText, user.verified ? "Editar Cadastro" : "Concluir Cadastro");
  const std::pair<const char*, std::string> details[] = {
      {"level/value", std::to_string(user.level)},
      {"score/value", std::to_string(user.magic_power)},
      {"combo/value", std::to_string(user.combo)},
      {"combo max/value", std::to_string(user.combo_max)},
      {"combo times/value", std::to_string(user.combo_times)},
      {"crown/value", std::to_string(user.king_times)},
      {"badge/value", "<color=grey>(em breve)</color>"},
      {"mission/value", "<color=grey>(em breve)</color>"},
  };
  for (const auto& [path, value] : details)
    if (auto* text = Corvix::Extensions::Find<Engine::Text>(moreInfo.get(), path))
      text->text = value;
}

Engine::Routine scr_scene_profile::RetrieveData() {
  auto request = ApiZelkora::SocialFetchPokes();
  request->silent = true;
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->result || request->result->error_code != 0) co_return;
  const auto pokes = request->result->data;
  for (const auto& poke : pokes) {
    auto shown = Corvix::UserInput::Popup("<color=blue>" + poke.nickname + "</color> te cutucou!");
    co_await shown;
  }
}

Engine::Routine scr_scene_profile::Messages() {
  if (UserInfo::User.verified && !Corvix::Prefs::B["policy acepted"].Get()) {
    Engine::Routine policy = General::ShowPrivacyPolicy();
    co_await policy;
    Corvix::Prefs::B["policy acepted"] = true;
  }
  if (DailyRewardDue(UserInfo::User, LocalNow())) {
    Engine::Routine reward = DailyReward();
    co_await reward;
  }
}

Engine::Routine scr_scene_profile::DailyReward() {
  const Corvix::DateTime now = LocalNow();
  const int experience = UserInfo::User.Experience() + kDailyExperience;
  auto request = ApiZelkora::PlayerUpdate(DailyRewardFields(now, experience));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->NoError()) co_return;
  UserInfo& user = UserInfo::User;
  user.mission_daily = Corvix::Extensions::DateTimeText(now);
  user.dailyMissionDate = std::chrono::floor<std::chrono::days>(now);
  user.Experience(experience);
  auto shown = Corvix::UserInput::Popup(kRewardText);
  co_await shown;
}

void RegisterSocialComponents() {
  RegisterWardrobeComponents();
  scr_scene_wardobe::saveAvatar = [](const AvatarSet& set, const std::string& nick) {
    return WebServer::SaveAvatar(set, nick);
  };
  Engine::Registry::Type<scr_scene_profile>("scr_scene_profile")
      .Field("bgm", &scr_scene_profile::bgm)
      .Field("avatar", &scr_scene_profile::avatar)
      .Field("moreInfo", &scr_scene_profile::moreInfo)
      .Field("windowTitle", &scr_scene_profile::windowTitle)
      .Field("editNickname", &scr_scene_profile::editNickname)
      .Field("scoreText", &scr_scene_profile::scoreText)
      .Field("idText", &scr_scene_profile::idText)
      .Field("comboText", &scr_scene_profile::comboText)
      .Field("levelText", &scr_scene_profile::levelText)
      .Field("availableText", &scr_scene_profile::availableText)
      .Field("registerText", &scr_scene_profile::registerText)
      .Field("evolveButton", &scr_scene_profile::evolveButton)
      .Field("rankingButton", &scr_scene_profile::rankingButton)
      .Field("huntButton", &scr_scene_profile::huntButton)
      .Field("wardrobeButton", &scr_scene_profile::wardrobeButton)
      .Field("registerButton", &scr_scene_profile::registerButton)
      .Field("moreInfoButton", &scr_scene_profile::moreInfoButton);
}

}  // namespace Zelkora
