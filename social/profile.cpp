/*
 * Runs the player's home page: it wires the buttons, fills the texts from the signed-in user and
 * leads to the other pages. Showing the page starts one entry routine, which waits for
 * initialization, sends a player without nickname or avatar to the wardrobe, and otherwise draws
 * the page, starts or refreshes the poke timer and launches the opening messages. User data and
 * the poke timer are shared static state, so changes made here are seen by later entries. Requests
 * are sent first, and the local user is changed only after the server accepts them. A second
 * component drives the hunt button's gauge and the health bar frame by frame.
 */
#include "social/profile.h"

#include <algorithm>
#include <functional>

#include "accounts/account_service.h"
#include "accounts/reginfo.h"
#include "accounts/user_data.h"
#include "accounts/user_info.h"
#include "avatar/avatar.h"
#include "avatar/wardrobe.h"
#include "battle/map_rules.h"
#include "corvix/audio.h"
#include "corvix/configs.h"
#include "corvix/dates.h"
#include "corvix/menu_controller.h"
#include "corvix/prefs.h"
#include "corvix/prompts.h"
#include "corvix/templates.h"
#include "corvix/text.h"
#include "engine/core/registry.h"
#include "missions/mission_board.h"
#include "net/api.h"
#include "net/player_info.h"
#include "net/web_server.h"
#include "shell/analytics.h"
#include "shell/general.h"
#include "shell/tutorial_highlight.h"
#include "social/badges.h"
#include "social/feed.h"
#include "social/ranking.h"
#include "social/tovra.h"

namespace Zelkora {
namespace {

constexpr const char* kRewardText =
    "Recompensa Diária: Você ganhou um bonus de 20 de experiencia e 2x Poção de Autoestima!\n "
    "Entre todo dia para fazer sua lição de casa e ganhar um bonus.";

constexpr const char* kDefeatText =
    "Nossos magos o encontraram emocionalmente abalado e muito enfraquecido após uma batalha "
    "difícil, você precisará de algum tempo de terapia na fonte das emoções para recuperar sua "
    "auto-estima e lembrar-se do quanto você é incrivelmente poderoso!";
constexpr const char* kDefeatComfortText =
    "Mas não se preocupe, jovem mago(a)! Pois durante esses dias você ainda será capaz de treinar "
    "e evoluir o seu personagem, mesmo que de forma mais limitada.";

// An unset reference is skipped, so a layout without one of the texts still works.
void SetText(const Engine::Ref<Engine::Text>& text, const std::string& value) {
  if (text) text->text = value;
}

void Bind(const Engine::Ref<Engine::Button>& button, std::function<void()> action) {
  if (button) button->onClick += std::move(action);
}

}  // namespace

std::string scr_scene_profile::IdText(const UserInfo& user, const std::string& guestId) {
  return user.is_guest ? "id convidado: " + guestId : "id:" + std::to_string(user.id);
}

// Compares with the midnight that began today. A reward dated yesterday is due again at 00:05,
// however late it was given; one dated today equals that midnight and is not due.
bool scr_scene_profile::DailyRewardDue(const UserInfo& user, Corvix::DateTime now) {
  return user.dailyMissionDate < std::chrono::floor<std::chrono::days>(now);
}

// The experience is the new total, not the gain: a player with 480 is sent "experience=500".
std::string scr_scene_profile::DailyRewardFields(Corvix::DateTime now, int experience) {
  return "mission_daily=" + Corvix::Extensions::SQL(now) +
         ",experience=" + std::to_string(experience);
}

// The order of the tests matters. A player without magic power is turned away first; hunt time
// within the allowance lets the hunt go on whatever its date; only a used-up allowance looks at
// the date, where today means rest and another day means the counter has to be reset first.
scr_scene_profile::Hunt scr_scene_profile::HuntChoice(const UserInfo& user, Corvix::DateTime now) {
  if (user.magic_power == 0) return Hunt::TooWeak;
  if (user.huntTime <= user.maxHuntTime) return Hunt::Go;
  if (user.huntDate == std::chrono::floor<std::chrono::days>(now)) return Hunt::Rest;
  return Hunt::ResetFirst;
}

void scr_scene_profile::Awake() {
  Bind(evolveButton, [this] { TryEvolve(); });
  Bind(huntButton, [this] { TryHunt(); });
  // The click belongs to the parent of editNickname, so the button is looked up there and not on
  // the object itself.
  if (editNickname && editNickname->parent())
    if (auto* edit = editNickname->parent()->GetComponent<Engine::Button>())
      edit->onClick += [this] { EditNick(); };
  Bind(rankingButton, [this] { TryRanking(); });
  Bind(wardrobeButton, [this] { OpenPage("Vestiario"); });
  Bind(registerButton, [this] { OpenPage("Cadastro"); });
  Bind(feedButton, [this] { OpenPage("Feed"); });
  Bind(moreInfoButton, [this] {
    if (moreInfo && moreInfo->parent()) moreInfo->parent()->SetActive(true);
  });
  // The detail window is the parent of moreInfo. The same object carries the button that closes
  // it, and showing or hiding is done on it.
  if (moreInfo && moreInfo->parent())
    if (auto* close = moreInfo->parent()->GetComponent<Engine::Button>())
      close->onClick += [this] { moreInfo->parent()->SetActive(false); };
  // The detail window's badge and mission lines open their pages.
  for (const auto& [path, page] : {std::pair{"badge", "Medalhas"}, std::pair{"mission", "Missões"}})
    if (auto* entry = Corvix::Extensions::Find<Engine::Button>(moreInfo.get(), path))
      entry->onClick += [this, page] {
        // The window is hidden before the page changes, because opening a page does not close it
        // here.
        moreInfo->parent()->SetActive(false);
        OpenPage(page);
      };
}

void scr_scene_profile::OnEnable() {
  entry = StartRoutine(Enter());
}

void scr_scene_profile::Update() {
  // The timer is static but advances only from here, so the regular poll with its period of 40
  // rests while no home page is updating.
  if (pokerTimer) pokerTimer->Update(kPokePeriod);
}

void scr_scene_profile::OpenPage(const char* name) {
  MyAnalithycs::ProfileScreen(name);
  if (auto* menu = Corvix::MenuController::instance.get()) menu->Open(name);
}

void scr_scene_profile::TryEvolve() {
  if (!WebServer::FeatureBlocked("quiz", true)) OpenPage("Temas");
}

void scr_scene_profile::TryRanking() {
  if (!WebServer::FeatureBlocked("ranking", true)) OpenPage("Ranking");
}

void scr_scene_profile::TryHunt() {
  (void)StartRoutine(_TryHunt());
}

void scr_scene_profile::EditNick() {
  (void)StartRoutine(_EditNick());
}

// Runs one press of the hunt button to its end. Three outcomes of HuntChoice finish inside the
// switch; ResetFirst leaves it and asks the server for a fresh allowance before the battle scene
// loads.
Engine::Routine scr_scene_profile::_TryHunt() {
  MyAnalithycs::Event(MyAnalithycs::Screens::Batalha);  // every press counts, allowed or not
  if (WebServer::FeatureBlocked("battle", true)) co_return;
  UserInfo& user = UserInfo::User;
  // One reading of the clock serves the choice and the date stored later, so a request that runs
  // past midnight still counts for the day of the press.
  const Corvix::DateTime now = Corvix::LocalNow();
  switch (HuntChoice(user, now)) {
    case Hunt::TooWeak: {
      auto shown =
          Corvix::UserInput::Popup("Os monstros la fora são poderosos.\nTreine um pouco primeiro");
      co_await shown;
      co_return;
    }
    case Hunt::Go:
      General::LoadScene("Batalha", true);
      co_return;
    case Hunt::Rest: {
      auto shown = Corvix::UserInput::Popup(
          "Voce se esforçou demais por hoje, melhor descansar para recuperar suas energias.");
      co_await shown;
      co_return;
    }
    case Hunt::ResetFirst:
      break;
  }
  General::WaitMessage("Procurando caçada.");
  auto request = ApiZelkora::ResetHuntTime();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  if (request->Suceed() && request->NoError()) {
    // Mirrors the accepted reset locally. With today's date and no time used, the next HuntChoice
    // gives Go until the allowance is exceeded, and Rest after that.
    user.huntDate = std::chrono::floor<std::chrono::days>(now);
    user.huntTime = {};
    General::LoadScene("Batalha", true);
  } else {
    auto shown = Corvix::UserInput::Popup("Erro ao baixar caçada.");
    co_await shown;
  }
}

// A guest is offered the registration page instead of the nickname prompt and the routine ends
// there, whichever answer is given.
Engine::Routine scr_scene_profile::_EditNick() {
  if (UserInfo::User.is_guest) {
    auto asked = Corvix::UserInput::Choice01(
        "Para escolher um apelido é preciso completar suas informaçoes de cadastro.", -1,
        "Completar Agora", "Depois...");
    co_await asked;
    if (asked.value()) OpenPage("Cadastro");
    co_return;
  }
  auto asked = Corvix::UserInput::Input("Escolha um apelido");
  co_await asked;
  // A dismissed prompt and an empty answer both leave the nickname alone, without a request.
  if (!asked.answered() || asked.value().empty()) co_return;
  const std::string nick = asked.value();
  auto request = ApiZelkora::UserSetNickname(nick);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->NoError()) co_return;
  // The user and the title change together, and only after acceptance, so a refused name is not
  // shown.
  UserInfo::User.nickname = nick;
  SetText(windowTitle, nick);
}

Engine::Routine scr_scene_profile::Enter() {
  // Lowered before the first wait, so that popups held back by this flag cannot slip in while
  // initialization is still running.
  greeted = false;
  co_await General::WaitInitialization();
  Engine::Routine admin = WebServer::TestADMLogin();
  co_await admin;
  const UserInfo& user = UserInfo::User;
  if (user.nickname.empty() || WebServer::noAvatar) {
    // This way out never reaches Messages, which would raise the flag, so it is raised here;
    // otherwise whatever waits for it would stay blocked.
    greeted = true;
    OpenPage("Vestiario");
    co_return;
  }
  Corvix::Audio::PlayBGM(bgm, 1);
  if (user.avatar && avatar) user.avatar->Mount(avatar.get(), user.combo, user.is_king);
  // The detail window's avatar: the crown, without the combo's auras.
  if (user.avatar && avatarExpanded) user.avatar->Mount(avatarExpanded.get(), 0, user.is_king);
  FillTexts();
  if (nightFade) nightFade->color.a = BattleEngine::MapRules::NightAlpha(Corvix::LocalNow(), 0);
  // The timer is made on the first full entry and kept for later ones. Its callback captures
  // nothing and runs the poll on General, so it does not depend on the page that created it. The
  // first trigger is forced, as the player would otherwise wait a whole period for the first poll.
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
  // Integer division drops an incomplete quiz: 23 questions show as 4.
  SetText(availableText, std::to_string(AvailableQuizzes(WebServer::AvailableQuestions())));
  SetText(registerText, user.verified ? "Editar Cadastro" : "Concluir Cadastro");
  // Pairs each path below moreInfo with its text. A new line in the detail window needs an entry
  // here and a child of that path; a path that is not found is passed over.
  const std::pair<const char*, std::string> details[] = {
      {"level/value", std::to_string(user.level)},
      {"score/value", std::to_string(user.magic_power)},
      {"combo/value", std::to_string(user.combo)},
      {"combo max/value", std::to_string(user.combo_max)},
      {"combo times/value", std::to_string(user.combo_times)},
      {"crown/value", std::to_string(user.king_times)},
      {"badge/value", scr_scene_badges::Summary()},
      {"mission/value", MissionBoard::Summary()},
  };
  for (const auto& [path, value] : details)
    if (auto* text = Corvix::Extensions::Find<Engine::Text>(moreInfo.get(), path))
      text->text = value;
}

// Static, because the timer starts it without a page. A failed poll ends without a prompt of its
// own, and several pokes are shown one after the other, each waiting until the one before is
// closed.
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

// Shows the opening messages strictly in turn: privacy policy, daily reward, then the two texts
// about a lost battle. Each step is awaited, so two popups of this sequence do not overlap, and
// greeted rises only at the end.
Engine::Routine scr_scene_profile::Messages() {
  if (UserInfo::User.verified && !Corvix::Prefs::B["policy acepted"].Get()) {
    Engine::Routine policy = General::ShowPrivacyPolicy();
    co_await policy;
    // Stored after the panel has ended, so an interrupted reading brings the panel back on the
    // next entry.
    Corvix::Prefs::B["policy acepted"] = true;
  }
  // Whether or not the panel was shown: the home page's tour waits for this.
  TutorialHightlightUI::ActivateCondition("policy acepted");
  if (DailyRewardDue(UserInfo::User, Corvix::LocalNow())) {
    Engine::Routine reward = DailyReward();
    co_await reward;
  }
  if (Corvix::Prefs::B["msg derrotado"].Get()) {
    auto first = Corvix::UserInput::Popup(kDefeatText);
    co_await first;
    auto second = Corvix::UserInput::Popup(kDefeatComfortText);
    co_await second;
    // Cleared after the second text, so a player who leaves between the two sees both again.
    Corvix::Prefs::B["msg derrotado"] = false;
  }
  greeted = true;
}

// Asks the server first and grants afterwards. A failed request changes nothing locally, so
// dailyMissionDate stays old and the next entry tries again.
Engine::Routine scr_scene_profile::DailyReward() {
  const Corvix::DateTime now = Corvix::LocalNow();
  const int experience = UserInfo::User.Experience() + kDailyExperience;
  auto request = ApiZelkora::PlayerUpdate(DailyRewardFields(now, experience));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->NoError()) co_return;
  UserInfo& user = UserInfo::User;
  // The text and the date are two forms of the same day. DailyRewardDue reads the date, so leaving
  // it old would grant the reward again on the next entry.
  user.mission_daily = Corvix::Extensions::DateTimeText(now);
  user.dailyMissionDate = std::chrono::floor<std::chrono::days>(now);
  Experience(user, experience);
  // The request carries only the date and the experience; the potions are added to the local
  // inventory, before the user is saved.
  user.inventory.Add(kDailyPotion, kDailyPotions);
  UserData::SaveCurrentUser();
  auto shown = Corvix::UserInput::Popup(kRewardText);
  co_await shown;
}

// Turns the remaining recovery into readiness: 0.25 left gives 0.75, and 0 gives 1. The clamp
// keeps values outside 0 to 1 from overfilling or reversing the bar.
float scr_scene_profile_btn_cacar::Gauge(float recovery) {
  return std::clamp(1 - recovery, 0.0f, 1.0f);
}

// Makes both images horizontal fills once, so that Update only has to move fillAmount.
void scr_scene_profile_btn_cacar::Awake() {
  for (auto* filled : {image.get(), health.get()}) {
    if (!filled) continue;
    filled->type = Engine::Image::Type::Filled;
    filled->fillMethod = Engine::Image::FillMethod::Horizontal;
  }
}

void scr_scene_profile_btn_cacar::Update() {
  const float gauge = Gauge(PlayerInfo::Recovery());
  if (image) image->fillAmount = gauge;
  // The exact comparison works because the clamp returns exactly 1 once no recovery is left.
  if (button) button->interactable = gauge == 1;
  const UserInfo& user = UserInfo::User;
  // The casts prevent integer division, so 30 of 120 fills 0.25 of the bar. A maximum of 0, as
  // before any user data is loaded, shows an empty bar instead of dividing by zero.
  if (health)
    health->fillAmount = user.max_health > 0 ? float(user.Health()) / float(user.max_health) : 0;
}

void RegisterSocialComponents() {
  // The hub's badge page, and the missions page of the floor below.
  RegisterBadgeComponents();
  RegisterMissionComponents();
  Engine::Registry::Type<scr_scene_profile_btn_cacar>("scr_scene_profile_btn_cacar")
      .Field("image", &scr_scene_profile_btn_cacar::image)
      .Field("health", &scr_scene_profile_btn_cacar::health)
      .Field("gray", &scr_scene_profile_btn_cacar::gray)
      .Field("button", &scr_scene_profile_btn_cacar::button);
  RegisterWardrobeComponents();
  RegisterRankingComponents();
  RegisterFeedComponents();
  RegisterRegInfoComponents();
  RegisterTovraComponents();
  // The registered name is the same text that TypeName returns; change the two together.
  Engine::Registry::Type<scr_scene_profile>("scr_scene_profile")
      .Field("bgm", &scr_scene_profile::bgm)
      .Field("avatar", &scr_scene_profile::avatar)
      .Field("avatarExpanded", &scr_scene_profile::avatarExpanded)
      .Field("moreInfo", &scr_scene_profile::moreInfo)
      .Field("windowTitle", &scr_scene_profile::windowTitle)
      .Field("editNickname", &scr_scene_profile::editNickname)
      .Field("scoreText", &scr_scene_profile::scoreText)
      .Field("idText", &scr_scene_profile::idText)
      .Field("comboText", &scr_scene_profile::comboText)
      .Field("levelText", &scr_scene_profile::levelText)
      .Field("availableText", &scr_scene_profile::availableText)
      .Field("registerText", &scr_scene_profile::registerText)
      .Field("nightFade", &scr_scene_profile::nightFade)
      .Field("evolveButton", &scr_scene_profile::evolveButton)
      .Field("rankingButton", &scr_scene_profile::rankingButton)
      .Field("huntButton", &scr_scene_profile::huntButton)
      .Field("wardrobeButton", &scr_scene_profile::wardrobeButton)
      .Field("registerButton", &scr_scene_profile::registerButton)
      .Field("moreInfoButton", &scr_scene_profile::moreInfoButton)
      .Field("feedButton", &scr_scene_profile::feedButton);
}

}  // namespace Zelkora
