// The page "Ranking" filled from a reply of 200 rows (the server's cap): building the rows once
// the reply is read, and a frame of the filled page.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "corvix/menu_controller.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/sdl/backend.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "social/profile.h"
#include "social/ranking.h"

namespace {

using Zelkora::scr_scene_ranking;

constexpr int kRows = 200;

std::vector<Zelkora::RankingCard> Rows() {
  std::vector<Zelkora::RankingCard> rows(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows[i].user_id = 1000 + i;
    rows[i].score = 5000 - i * 7;
    rows[i].combo = i % 7;
    rows[i].nickname = "Jogador " + std::to_string(i);
    rows[i].is_king = i == 0;
  }
  return rows;
}

// The page on a canvas of its own, shown, with one class ranking ready for rows.
std::shared_ptr<scr_scene_ranking::Ranking> BuildPage() {
  Engine::Logger::SetEcho(false);
  Engine::World::Reset("bench");
  Engine::Resources::SetRoot(std::filesystem::path(ZELKORA_SOURCE_DIR) / "assets");
  static bool registered = [] {
    Engine::RegisterUiComponents();
    Corvix::RegisterMenuController();
    Zelkora::RegisterSocialComponents();
    Engine::Layouts::Install();
    Engine::EventSystem::Install();
    return true;
  }();
  (void)registered;
  Engine::GameObject* canvas = Engine::GameObject::CreateUI("Canvas");
  canvas->AddComponent<Engine::Canvas>();
  canvas->rectTransform()->anchorMin = {0, 0};
  canvas->rectTransform()->anchorMax = {1, 1};
  Engine::GameObject* page = Engine::Layouts::Instantiate("scenes/Perfil/Ranking", canvas);
  page->SetActive(true);
  Engine::Loop::Step(1.0 / 60);
  Zelkora::Ranking record;
  record.type = "class";
  record.id = 7;
  record.name = "6º Ano A";
  auto ranking = std::make_shared<scr_scene_ranking::Ranking>(record);
  ranking->MakeContent();
  return ranking;
}

void BM_BuildRankingRows(benchmark::State& state) {
  auto ranking = BuildPage();
  const auto rows = Rows();
  for (auto _ : state) {
    ranking->Fill(rows);
    state.PauseTiming();
    Engine::Loop::Step(1.0 / 60);  // the previous rows go at the end of a frame
    state.ResumeTiming();
  }
  state.counters["rows"] = double(ranking->cards.size());
  Engine::World::Reset("");
}
BENCHMARK(BM_BuildRankingRows)->Unit(benchmark::kMillisecond);

void BM_FrameOfFilledRankingPage(benchmark::State& state) {
  auto ranking = BuildPage();
  ranking->Fill(Rows());
  Engine::Loop::Step(1.0 / 60);
  for (auto _ : state) Engine::Loop::Step(1.0 / 60);
  Engine::World::Reset("");
}
BENCHMARK(BM_FrameOfFilledRankingPage)->Unit(benchmark::kMillisecond);

void BM_DrawListOfFilledRankingPage(benchmark::State& state) {
  auto ranking = BuildPage();
  ranking->Fill(Rows());
  Engine::Loop::Step(1.0 / 60);
  Engine::DrawList list;
  for (auto _ : state) {
    list.Build();
    benchmark::DoNotOptimize(list.items.data());
  }
  Engine::World::Reset("");
}
BENCHMARK(BM_DrawListOfFilledRankingPage)->Unit(benchmark::kMillisecond);

// Drawn by the software renderer with no window, as the headless client draws.
void BM_FrameDrawnHeadlessOfFilledRankingPage(benchmark::State& state) {
  Engine::SdlBackend::Options options;
  options.headless = true;
  std::string error;
  if (!Engine::SdlBackend::Start(options, error)) return state.SkipWithError(error.c_str());
  auto ranking = BuildPage();
  ranking->Fill(Rows());
  Engine::Loop::Step(1.0 / 60);  // texts are rendered once, then cached
  const size_t painted = Engine::SdlBackend::FramesDrawn();
  for (auto _ : state) Engine::Loop::Step(1.0 / 60);
  state.counters["painted"] =
      double(Engine::SdlBackend::FramesDrawn() - painted) / double(state.iterations());
  Engine::World::Reset("");
  Engine::SdlBackend::Stop();
}
BENCHMARK(BM_FrameDrawnHeadlessOfFilledRankingPage)->Unit(benchmark::kMillisecond);

}  // namespace
