/*
 * Shows the player rankings, with the king of the chosen one, and a profile window from which
 * another player can be poked. Selecting a ranking only starts its load and hides the others; the
 * frame update notices when the load has ended and then puts the rows and the king on screen. Each
 * ranking keeps its own rows object, so going back to one loaded a short while ago needs no new
 * request. Rankings and cards are held by shared pointers, which lets a running download keep its
 * object alive. The static instance links them back to the screen, and they test it before use.
 */
#include "social/ranking.h"

#include <algorithm>

#include "accounts/user_info.h"
#include "battle/stats_math.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "corvix/requests.h"
#include "corvix/templates.h"
#include "corvix/text.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "net/player_info.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

using Corvix::Extensions::Find;

// Stands in the list in place of rows when a loaded ranking has no king.
constexpr const char* kNonePrefab = "Prefabs/pref_ranking_none";
const Engine::Color kOwnRow{0.25f, 0.65f, 0.3f, 1};

void SetText(const Engine::Ref<Engine::Text>& text, const std::string& value) {
  if (text) text->text = value;
}

void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

// The piece of a reply a card route adds beside the card's own fields.
struct clast_poke {
  std::string last_poke;
  ENGINE_JSON_RECORD(last_poke)
};

}  // namespace

// --- rows

void scr_scene_ranking::RankingCard::SetRankingLabel() {
  // Without a row there is nothing to dress; the card still counts in its ranking. The card must
  // already belong to a shared_ptr, as it does in Fill, or the weak pointer below would be empty
  // and the click would do nothing.
  if (!go) return;
  if (auto* button = go->GetComponent<Engine::Button>()) {
    // A weak pointer, so the row's button does not keep a card alive that a reload has dropped.
    // Such a click finds no card and is ignored.
    std::weak_ptr<RankingCard> self = weak_from_this();
    button->onClick += [self] {
      if (auto card = self.lock(); card && instance) instance->ViewPlayerProfile(card);
    };
  }
  go->SetName(std::to_string(user_id));
  if (auto* text = Find<Engine::Text>(go.get(), "border/Place"))
    text->text = "#" + std::to_string(place);
  if (auto* text = Find<Engine::Text>(go.get(), "border/Label/Name")) text->text = nickname;
  if (auto* text = Find<Engine::Text>(go.get(), "border/Power")) {
    text->text = std::to_string(score);
    text->color = General::ComboColor(combo);
  }
  if (auto* crown = go->Find("border/crown")) crown->SetActive(is_king);
  // The signed-in player's own row stands out by its colour, on the row and on its label.
  if (user_id == UserInfo::User.id) {
    if (auto* image = go->GetComponent<Engine::Image>()) image->color = kOwnRow;
    if (auto* image = Find<Engine::Image>(go.get(), "border/Label")) image->color = kOwnRow;
  }
  if (auto* pips = go->Find("border/combo/colors"))
    for (const auto& pip : pips->children()) {
      // A pip's object name is the combo from which it lights up. With a combo of 5, pips named
      // "3" and "5" are on and "7" is off; a name that is not a number keeps its pip off.
      const auto from = Corvix::Extensions::ParseInt(pip->name());
      if (auto* image = pip->GetComponent<Engine::Image>())
        image->SetEnabled(from && combo >= *from);
    }
}

// Completes a card with what the list does not supply, for the king after a load and for a player
// whose profile is opened. When the request fails the card keeps its present values, so callers
// judge by the content of the card and not by a result.
Engine::Routine scr_scene_ranking::RankingCard::FetchInfo() {
  auto self = shared_from_this();  // the card outlives a reload that drops it meanwhile
  auto request = ApiZelkora::RankingUserDetails(user_id);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->result) co_return;
  const ::Zelkora::RankingCard& details = *request->result;
  self->experience = details.experience;
  // The level is worked out from the experience, so the two cannot disagree on the card.
  self->level = BattleEngine::StatsMath::ExpCalcLevel(details.experience);
  self->avatar_parts = details.avatar_parts;
  self->avatar_colors = details.avatar_colors;
  self->name = details.name;
  // The same reply is parsed a second time for the one field the card record does not have.
  const auto poke = request->JsonParse<clast_poke>();
  // No earlier poke becomes the smallest date, which PokeGauge turns into a full gauge, so the
  // player can be poked at once.
  self->last_poke = poke && !poke->last_poke.empty()
                        ? Corvix::WebRequest::ToDateTime(poke->last_poke)
                        : Corvix::kMinDateTime;
}

// --- rankings

std::shared_ptr<scr_scene_ranking::RankingCard> scr_scene_ranking::Ranking::King() const {
  // Relies on Fill adding the cards in reply order, so the front one has place 1. An empty ranking
  // has no king.
  return cards.empty() ? nullptr : cards.front();
}

// Here the cards are keyed by place, so the king is looked up under 1 rather than taken from the
// front.
std::shared_ptr<scr_scene_ranking::RankingCard> scr_scene_ranking::RankingGlobal::King() const {
  auto first = cardsByPlace.find(1);
  return first == cardsByPlace.end() ? nullptr : first->second;
}

// Makes the ranking's own container once and keeps it through reloads. If the screen or the
// template is not there yet it does nothing, and the next Load tries again.
void scr_scene_ranking::Ranking::MakeContent() {
  if (content || !templateContent || !instance || !instance->rankingContent) return;
  content = Engine::Instantiate(*templateContent, instance->rankingContent.get());
  content->SetActive(true);
  content->SetName(name);
}

// Reloads only when the last start is more than kReloadAfter seconds ago; otherwise the rows from
// before are used as they are.
void scr_scene_ranking::Ranking::Load() {
  MakeContent();
  const Corvix::DateTime now = Corvix::LocalNow();
  if (now - update > std::chrono::duration<float>(kReloadAfter)) {
    // Stamped when the reload starts, not when it ends, so selecting the ranking again during the
    // download does not send a second request. A failed attempt counts as well.
    update = now;
    if (instance) (void)instance->StartRoutine(Reload());
  }
}

// Hands the routine a shared pointer to this ranking, so the object stays alive until the download
// has ended even if its list lets go of it.
Engine::Routine scr_scene_ranking::Ranking::Reload() {
  return Reloading(shared_from_this());
}

// The type text picks the request. An unknown type gives null, which Reloading must handle; the
// global ranking overrides this and does not look at the type.
std::shared_ptr<scr_scene_ranking::RowsReply> scr_scene_ranking::Ranking::RowsRequest() const {
  if (type == "class") return ApiZelkora::RankingClass(id, 0, kRows);
  if (type == "hq") return ApiZelkora::RankingHQ(id, 0, kRows);
  if (type == "school") return ApiZelkora::RankingSchool(id, 0, kRows);
  return nullptr;
}

std::shared_ptr<scr_scene_ranking::RowsReply> scr_scene_ranking::RankingGlobal::RowsRequest()
    const {
  return ApiZelkora::RankingGlobal(0, kRows);
}

void scr_scene_ranking::Ranking::ClearCards() {
  cards.clear();
}

void scr_scene_ranking::RankingGlobal::ClearCards() {
  cardsByPlace.clear();
}

void scr_scene_ranking::Ranking::Keep(std::shared_ptr<RankingCard> card) {
  cards.push_back(std::move(card));
}

// std::move is only a cast at this point: the pointer is emptied inside the assignment, after
// card->place has supplied the key. A second card with the same place would replace the first.
void scr_scene_ranking::RankingGlobal::Keep(std::shared_ptr<RankingCard> card) {
  cardsByPlace[card->place] = std::move(card);
}

// Rebuilds everything that depends on the rows. The king's avatar, the player's row and the cards
// are reset first, so nothing from the previous load survives when the new list is shorter or
// empty.
void scr_scene_ranking::Ranking::Fill(const std::vector<::Zelkora::RankingCard>& rows) {
  kingAvatar = AvatarSet();
  playerPlace = nullptr;
  ClearCards();
  // The old rows and the placeholder go at the end of the frame; the new ones follow them.
  if (content)
    for (const auto& child : content->children()) Engine::Destroy(child.get());
  for (size_t i = 0; i < rows.size(); ++i) {
    auto card = std::make_shared<RankingCard>(rows[i]);
    // Places follow the order of the reply and start at 1, so rows[0] is "#1" and the king.
    card->place = static_cast<int>(i) + 1;
    if (templateLabel && content) {
      card->go = Engine::Instantiate(*templateLabel, content.get());
      card->go->SetActive(true);
      card->SetRankingLabel();
      if (card->user_id == UserInfo::User.id) playerPlace = card->go;
    }
    // Comes last, because the move empties card and the lines above still use it.
    Keep(std::move(card));
  }
}

// Loads the rows, then the king's details. Update holds the screen back while isLoading is set, so
// every way out has to clear it; a new early return that forgets this would leave the wait message
// up.
Engine::Routine scr_scene_ranking::Ranking::Reloading(std::shared_ptr<Ranking> self) {
  self->isLoading = true;
  auto request = self->RowsRequest();
  if (!request) {
    // Nothing to fetch, but the screen must not wait for it forever.
    Engine::LogError("invalid class type: " + self->type);
    self->isLoading = false;
    co_return;
  }
  request->silent = true;
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->result || request->result->error_code != 0) {
    self->isLoading = false;
    co_return;
  }
  self->Fill(request->result->data);
  // The king is fetched before the loading ends, so the screen is not filled with an avatar that
  // is still empty.
  if (auto king = self->King()) {
    Engine::Routine info = king->FetchInfo();
    co_await info;
    // A malformed avatar is logged by the decoder and shows neutral; the loading ends anyway.
    (void)self->kingAvatar.ReadSQL(king->avatar_parts, king->avatar_colors);
  } else if (self->content) {
    Engine::Layouts::Instantiate(kNonePrefab, self->content.get());
  }
  self->isLoading = false;
}

// --- the screen

float scr_scene_ranking::PokeGauge(Corvix::DateTime lastPoke, Corvix::DateTime now) {
  // The share of the cooldown that has passed: half of it gives 0.5, and anything beyond it stays
  // at 1. A poke dated in the future, as with differing clocks, gives 0 and not a negative fill.
  const float seconds = std::chrono::duration<float>(now - lastPoke).count();
  return std::clamp(seconds / kPokeCooldown, 0.0f, 1.0f);
}

void scr_scene_ranking::Awake() {
  // Cards and rankings reach the screen through this pointer, so it is set before any of them is
  // made.
  instance = this;
  for (auto* t : {templateClass.get(), templateLabel.get(), templateContent.get()})
    if (t) t->SetActive(false);
  // Shared copies of the templates, since rankings build their containers and rows themselves.
  Ranking::templateLabel = templateLabel;
  Ranking::templateContent = templateContent;
  global = std::make_shared<RankingGlobal>();
  if (tabGlobal) tabGlobal->onClick += [this] { RankingSelection(0); };
  if (tabClasses) tabClasses->onClick += [this] { RankingSelection(1); };
  if (buttonGoto) buttonGoto->onClick += [this] { GoToPlayerPosition(); };
  if (auto* more = Find<Engine::Button>(classContent.get(), "more rankings"))
    more->onClick += [this] { ShowMoreRankings(); };
  if (auto* all = ProfAllButton())
    if (auto* button = all->GetComponent<Engine::Button>())
      button->onClick += [this, button] { FetchAllHQRankings(button); };
  if (profilePoke)
    for (auto* button : profilePoke->gameObject()->GetComponentsInChildren<Engine::Button>(true))
      button->onClick += [this] { PokeButton(); };
  if (profileOverlay) {
    // One action for both ways of closing the profile: the overlay itself and the close button on
    // its panel.
    auto hide = [this] { profileOverlay->SetActive(false); };
    if (auto* close = profileOverlay->GetComponent<Engine::Button>()) close->onClick += hide;
    if (auto* close = Find<Engine::Button>(profileOverlay.get(), "panel/close"))
      close->onClick += hide;
  }
  if (auto* back = Find<Engine::Button>(gameObject(), "back"))
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
}

// The button has two possible parents, because FetchClasses moves it from the ranking list to the
// class list. Both are searched, so callers need not know whether the move has happened.
Engine::GameObject* scr_scene_ranking::ProfAllButton() const {
  if (!rankingContent) return nullptr;
  if (auto* found = rankingContent->Find("prof all rankings")) return found;
  return classContent ? classContent->Find("prof all rankings") : nullptr;
}

// Features and permissions are checked again whenever the page is shown, so a level gained
// meanwhile takes effect without rebuilding the screen.
void scr_scene_ranking::OnEnable() {
  if (auto* tab = gameObject()->Find("Scroll View/Tabs/buttons/global"))
    tab->SetActive(PlayerInfo::CheckFeature(LevelFeature::GlobalRanking));
  if (auto* poke = gameObject()->Find("Profile Info/panel/poke"))
    poke->SetActive(PlayerInfo::CheckFeature(LevelFeature::Poke));
  // Only staff may download every class of the institution.
  if (auto* all = ProfAllButton()) all->SetActive(UserInfo::User.HasPermission(UserRole::prof));
  fetching = StartRoutine(FetchClasses());
}

Engine::Routine scr_scene_ranking::FetchClasses() {
  General::WaitMessage("Verificando turmas");
  auto request = ApiZelkora::RankingVisible();
  request->silent = true;
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (request->Suceed() && request->result && request->result->error_code == 0) {
    const auto& found = request->result->data;
    for (const auto& record : found) {
      auto ranking = std::make_shared<Ranking>(record);
      // The list outlives the page being hidden, and the server names the same rankings again on
      // the next visit. Skipping known ones avoids double buttons and keeps the rows already
      // loaded.
      const bool known = std::any_of(rankings.begin(), rankings.end(),
                                     [&](const auto& r) { return *r == *ranking; });
      if (known) continue;
      rankings.push_back(ranking);
      // Rankings of other types are only remembered here; they get a button when the player asks
      // for more rankings.
      if (ranking->type == "class") InstantiateRanking(ranking);
    }
    // The two buttons that bring more rankings stay below the class buttons.
    if (classContent)
      if (auto* more = classContent->Find("more rankings")) more->SetParent(classContent.get());
    if (auto* all = ProfAllButton(); all && classContent) all->SetParent(classContent.get());
    // An empty reply is a valid answer and is explained to the player; the wait message is lifted
    // after that popup is closed.
    if (found.empty()) {
      auto shown = Corvix::UserInput::Popup(kNoClassText);
      co_await shown;
    }
  }
  General::DoneWaiting();
}

// Returns the existing button if the ranking already has one, so it may be called repeatedly. That
// is what lets ShowMoreRankings pass the whole list.
Engine::GameObject* scr_scene_ranking::InstantiateRanking(const std::shared_ptr<Ranking>& ranking) {
  if (ranking->gameObject) return ranking->gameObject.get();
  if (!instance || !instance->templateClass || !instance->classContent) return nullptr;
  Engine::GameObject* button =
      Engine::Instantiate(*instance->templateClass, instance->classContent.get());
  button->SetActive(true);
  ranking->gameObject = button;
  button->SetName(ranking->name);
  if (auto* text = Find<Engine::Text>(button, "Text")) text->text = ranking->name;
  std::weak_ptr<Ranking> weak = ranking;
  if (auto* click = button->GetComponent<Engine::Button>())
    click->onClick += [weak] {
      if (auto r = weak.lock(); r && instance) instance->SetClass(r);
    };
  // White marks a class and blue an "hq"; any other type falls through to red.
  if (auto* image = button->GetComponent<Engine::Image>())
    image->color = ranking->type == "class" ? Engine::Color{1, 1, 1, 1}
                   : ranking->type == "hq"  ? Engine::Color{0.35f, 0.55f, 1, 1}
                                            : Engine::Color{1, 0.4f, 0.4f, 1};
  return button;
}

// Index 0 loads the global ranking at once. Index 1 only shows the class buttons and clears the
// king and the goto button; the load starts when one of those buttons is pressed.
void scr_scene_ranking::RankingSelection(int index) {
  SetActive(classContent, true);
  if (buttonGoto) buttonGoto->gameObject()->SetActive(false);
  SetActive(kingPanel, false);
  if (index == 0) SetClass(global);
}

// Starts the change of ranking, which Update completes. When Load finds the rows recent enough
// nothing is downloaded, and the next frame shows them. The wait message raised here is lifted by
// Update.
void scr_scene_ranking::SetClass(std::shared_ptr<Ranking> ranking) {
  if (!ranking) return;
  General::WaitMessage("Carregando turma");
  currentClass = ranking;
  currentClass->Load();
  classLoaded = false;
  // Hides the containers of all rankings, this one's included; SetContent shows the chosen one
  // again.
  if (rankingContent)
    for (const auto& child : rankingContent->children()) child->SetActive(false);
  if (buttonGoto) buttonGoto->gameObject()->SetActive(false);
}

void scr_scene_ranking::ShowMoreRankings() {
  for (const auto& ranking : rankings) InstantiateRanking(ranking);
}

void scr_scene_ranking::FetchAllHQRankings(Engine::Button* button) {
  (void)StartRoutine(_FetchAllHQRankings(button));
}

Engine::Routine scr_scene_ranking::_FetchAllHQRankings(Engine::Ref<Engine::Button> button) {
  // Disabled during the request to prevent a second download. It stays disabled after success, and
  // only a failure makes it available again.
  if (button) button->interactable = false;
  General::WaitMessage("Baixando todas as turmas da instituição");
  auto request = ApiZelkora::RankingProfAll();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // A refusal arrives as a delivered reply: it shows the server's message and changes nothing.
  if (request->Suceed() && request->NoError()) {
    for (const auto& record : request->result->data)
      InstantiateRanking(std::make_shared<Ranking>(record));
    if (button)
      if (auto* text = Find<Engine::Text>(button.get(), "Text")) text->text = "Todas as Turmas";
  } else if (button) {
    button->interactable = true;
  }
  General::DoneWaiting();
}

void scr_scene_ranking::Update() {
  const float gauge = PokeGauge(lastPokeTime, Corvix::LocalNow());
  if (profilePoke) {
    profilePoke->fillAmount = gauge;
    // The buttons open only at exactly 1, which the clamp in PokeGauge yields once the cooldown is
    // over; until then the "wait" object is shown.
    for (auto* button : profilePoke->gameObject()->GetComponentsInChildren<Engine::Button>(true))
      button->interactable = gauge == 1;
    if (auto* wait = profilePoke->gameObject()->Find("wait")) wait->SetActive(gauge < 1);
  }
  // Watches for the end of the load started by SetClass. classLoaded is raised before the content
  // is set, so this runs once per selection and not in every frame.
  if (!classLoaded && currentClass && !currentClass->isLoading) {
    classLoaded = true;
    SetContent(*currentClass);
    General::DoneWaiting();
  }
}

void scr_scene_ranking::SetContent(Ranking& ranking) {
  SetActive(ranking.content, true);
  const auto king = ranking.King();
  SetActive(kingPanel, king != nullptr);
  // Empty when the player is not among the loaded rows, and then the goto button stays hidden.
  playerPlace = ranking.playerPlace;
  if (buttonGoto) buttonGoto->gameObject()->SetActive(bool(playerPlace));
  SetText(ribbonText, ranking.name);
  // The king's texts are overwritten here too, or those of the ranking shown before would remain.
  if (!king) {
    SetText(kingNick, "");
    SetText(kingId, "");
    SetText(kingScore, "Não Houve Coroação");
    return;
  }
  // Two members share a name: the screen's kingAvatar is the object to draw on, the ranking's is
  // the set of parts. The crown is always given, as this is the first of the ranking on show.
  if (kingAvatar) ranking.kingAvatar.Mount(kingAvatar.get(), king->combo, true);
  SetText(kingNick, king->nickname);
  SetText(kingScore, std::to_string(king->score));
  SetText(kingId, "id:" + std::to_string(king->user_id));
}

void scr_scene_ranking::ViewPlayerProfile(std::shared_ptr<RankingCard> card) {
  (void)StartRoutine(_ViewPlayerProfile(std::move(card)));
}

// Opens the window in its loading state, fetches the details and then swaps in the panel. The card
// is held by value, so it survives a reload of the ranking during the wait.
Engine::Routine scr_scene_ranking::_ViewPlayerProfile(std::shared_ptr<RankingCard> card) {
  SetActive(profileOverlay, true);
  SetActive(profileLoading, true);
  SetActive(profilePanel, false);
  Engine::Routine info = card->FetchInfo();
  co_await info;
  // No avatar parts means there are no details to show, so the window closes again. A card filled
  // by an earlier fetch still opens with those values if the new request fails.
  if (card->avatar_parts.empty()) {
    SetActive(profileOverlay, false);
    co_return;
  }
  SetActive(profileLoading, false);
  SetActive(profilePanel, true);
  SetText(profileNick, card->nickname);
  SetText(profileScore, "Poder Mágico\n" + std::to_string(card->score));
  SetText(profileLevel, "Level " + std::to_string(card->level));
  // Poking is offered only from a class ranking, not from the global, "hq" or "school" ones.
  if (profilePoke)
    profilePoke->gameObject()->SetActive(currentClass && currentClass->type == "class");
  SetText(profileName, card->name);
  SetText(profileId, "id: " + std::to_string(card->user_id));
  lastPokeTime = card->last_poke;
  AvatarSet avatar;
  (void)avatar.ReadSQL(card->avatar_parts, card->avatar_colors);
  if (profileAvatar) avatar.Mount(profileAvatar.get(), card->combo, card->is_king);
  // PokeButton reads its target from here. The id is passed on by value at the press, so opening
  // another profile does not redirect a poke already sent.
  profileInView = card->user_id;
}

void scr_scene_ranking::PokeButton() {
  (void)StartRoutine(_Poke(profileInView));
}

Engine::Routine scr_scene_ranking::_Poke(int target) {
  auto request = ApiZelkora::SocialPoke(target);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // A refused poke (already poked today) shows the server's message and keeps the gauge.
  if (request->Suceed() && request->NoError()) lastPokeTime = Corvix::LocalNow();
}

// Scrolls by moving the holder the opposite way to the row. A row at -300 in a container at -20
// lies at -320, so the holder goes to 320.
void scr_scene_ranking::GoToPlayerPosition() {
  if (!playerPlace || !rankingContent) return;
  auto* holder = rankingContent->rectTransform();
  auto* row = playerPlace->rectTransform();
  auto* content = playerPlace->parent() ? playerPlace->parent()->rectTransform() : nullptr;
  if (!holder || !row) return;
  // The row's place inside the holder: its own position plus its content's.
  const float y = row->anchoredPosition.y + (content ? content->anchoredPosition.y : 0);
  holder->anchoredPosition.y = -y;
}

void RegisterRankingComponents() {
  // The registered name matches the screen's class, and each field is listed under its member's
  // name; a renamed member has to be changed here as well.
  Engine::Registry::Type<scr_scene_ranking>("scr_scene_ranking")
      .Field("templateClass", &scr_scene_ranking::templateClass)
      .Field("templateLabel", &scr_scene_ranking::templateLabel)
      .Field("templateContent", &scr_scene_ranking::templateContent)
      .Field("rankingContent", &scr_scene_ranking::rankingContent)
      .Field("classContent", &scr_scene_ranking::classContent)
      .Field("buttonGoto", &scr_scene_ranking::buttonGoto)
      .Field("ribbonText", &scr_scene_ranking::ribbonText)
      .Field("kingPanel", &scr_scene_ranking::kingPanel)
      .Field("kingAvatar", &scr_scene_ranking::kingAvatar)
      .Field("kingNick", &scr_scene_ranking::kingNick)
      .Field("kingScore", &scr_scene_ranking::kingScore)
      .Field("kingId", &scr_scene_ranking::kingId)
      .Field("profileOverlay", &scr_scene_ranking::profileOverlay)
      .Field("profileLoading", &scr_scene_ranking::profileLoading)
      .Field("profilePanel", &scr_scene_ranking::profilePanel)
      .Field("profilePoke", &scr_scene_ranking::profilePoke)
      .Field("profileAvatar", &scr_scene_ranking::profileAvatar)
      .Field("profileName", &scr_scene_ranking::profileName)
      .Field("profileNick", &scr_scene_ranking::profileNick)
      .Field("profileLevel", &scr_scene_ranking::profileLevel)
      .Field("profileScore", &scr_scene_ranking::profileScore)
      .Field("profileId", &scr_scene_ranking::profileId)
      .Field("tabGlobal", &scr_scene_ranking::tabGlobal)
      .Field("tabClasses", &scr_scene_ranking::tabClasses);
}

}  // namespace Zelkora
