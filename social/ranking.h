#pragma once
// scr_scene_ranking, the page "Ranking" of "Perfil": the rankings the player may see (classes,
// school, institution and the world), the first 100 rows of the one picked in the server's
// order, its king in a panel of its own, and another player's profile in an overlay with a poke.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "avatar/avatar.h"
#include "corvix/dates.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "net/api.h"
#include "net/records.h"

namespace Zelkora {

class scr_scene_ranking : public Engine::Behaviour<scr_scene_ranking> {
 public:
  static constexpr int kRows = 100;
  static constexpr float kPokeCooldown = 72000;  // seconds: 20 hours
  static constexpr float kReloadAfter = 10;      // seconds between reloads of one ranking
  static constexpr const char* kNoClassText =
      "Você não está em nenhuma turma ainda, entre em uma para ver o ranking.";

  // One row, and the record of a player's details.
  struct RankingCard : ::Zelkora::RankingCard, std::enable_shared_from_this<RankingCard> {
    Engine::Ref<Engine::GameObject> go;
    RankingCard() = default;
    explicit RankingCard(const ::Zelkora::RankingCard& record) : ::Zelkora::RankingCard(record) {}
    void SetRankingLabel();
    // Downloads the player's details into this card (experience, level, avatar, last poke, name).
    Engine::Routine FetchInfo();
  };

  using RowsReply = ApiZelkora::Request<ApiZelkora::cdata<::Zelkora::RankingCard>>;

  // One ranking and its rows on screen.
  class Ranking : public ::Zelkora::Ranking, public std::enable_shared_from_this<Ranking> {
   public:
    Engine::Ref<Engine::GameObject> gameObject;  // its button in the class list
    Engine::Ref<Engine::GameObject> content;     // the holder of its rows
    std::vector<std::shared_ptr<RankingCard>> cards;
    Engine::Ref<Engine::GameObject> playerPlace;
    AvatarSet kingAvatar;
    Corvix::DateTime update = Corvix::kMinDateTime;
    bool isLoading = true;

    static inline Engine::Ref<Engine::GameObject> templateLabel, templateContent;

    Ranking() = default;
    explicit Ranking(const ::Zelkora::Ranking& record) : ::Zelkora::Ranking(record) {}
    virtual ~Ranking() = default;
    bool operator==(const Ranking& other) const { return id == other.id && type == other.type; }

    virtual std::shared_ptr<RankingCard> King() const;
    // The holder of the rows, made once under the screen's ranking holder.
    void MakeContent();
    void Load();
    // Replaces the rows with those of a reply, in its order.
    void Fill(const std::vector<::Zelkora::RankingCard>& rows);
    // Runs on the screen; the ranking is kept alive by the routine.
    Engine::Routine Reload();

   protected:
    // The request of the rows; none for a type that has no route.
    virtual std::shared_ptr<RowsReply> RowsRequest() const;
    // Forgets the cards; their rows are destroyed with the content's children.
    virtual void ClearCards();
    virtual void Keep(std::shared_ptr<RankingCard> card);

   private:
    static Engine::Routine Reloading(std::shared_ptr<Ranking> self);
  };

  // The world ranking "Mundo": its rows by place.
  class RankingGlobal : public Ranking {
   public:
    std::map<int, std::shared_ptr<RankingCard>> cardsByPlace;
    RankingGlobal() {
      name = "Mundo";
      id = 0;
    }
    std::shared_ptr<RankingCard> King() const override;

   protected:
    std::shared_ptr<RowsReply> RowsRequest() const override;
    void ClearCards() override;
    void Keep(std::shared_ptr<RankingCard> card) override;
  };

  Engine::Ref<Engine::GameObject> templateClass, templateLabel, templateContent;
  Engine::Ref<Engine::GameObject> rankingContent, classContent;
  Engine::Ref<Engine::Button> buttonGoto;
  Engine::Ref<Engine::Text> ribbonText;
  Engine::Ref<Engine::GameObject> kingPanel, kingAvatar;
  Engine::Ref<Engine::Text> kingNick, kingScore, kingId;
  Engine::Ref<Engine::GameObject> profileOverlay, profileLoading, profilePanel, profileAvatar;
  Engine::Ref<Engine::Image> profilePoke;
  Engine::Ref<Engine::Text> profileName, profileNick, profileLevel, profileScore, profileId;
  // The tab bar's two tabs: the world, the player's rankings.
  Engine::Ref<Engine::Button> tabGlobal, tabClasses;

  std::vector<std::shared_ptr<Ranking>> rankings;
  std::shared_ptr<RankingGlobal> global;
  std::shared_ptr<Ranking> currentClass;
  bool classLoaded = false;
  int profileInView = 0;

  static inline Engine::Ref<scr_scene_ranking> instance;
  static inline Corvix::DateTime lastPokeTime = Corvix::LocalNow();
  static inline Engine::Ref<Engine::GameObject> playerPlace;

  std::string_view TypeName() const override { return "scr_scene_ranking"; }
  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void RankingSelection(int index);
  void SetClass(std::shared_ptr<Ranking> ranking);
  void SetContent(Ranking& ranking);
  void ShowMoreRankings();
  void FetchAllHQRankings(Engine::Button* button);
  static Engine::GameObject* InstantiateRanking(const std::shared_ptr<Ranking>& ranking);
  void ViewPlayerProfile(std::shared_ptr<RankingCard> card);
  void PokeButton();
  void GoToPlayerPosition();

  // The poke gauge: full 20 hours after the last poke.
  static float PokeGauge(Corvix::DateTime lastPoke, Corvix::DateTime now);
  // "prof all rankings", the button that downloads every class of the institution.
  Engine::GameObject* ProfAllButton() const;
  Engine::Routine fetching;

 private:
  Engine::Routine FetchClasses();
  Engine::Routine _FetchAllHQRankings(Engine::Ref<Engine::Button> button);
  Engine::Routine _ViewPlayerProfile(std::shared_ptr<RankingCard> card);
  Engine::Routine _Poke(int target);
};

void RegisterRankingComponents();

}  // namespace Zelkora
