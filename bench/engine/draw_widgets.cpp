// A screen of 300 widgets (100 labels, 100 images, 100 buttons with labels): the cost of a
// frame without drawing, of building its draw list, of an unchanged frame (not painted again)
// and of a frame painted in full by the software renderer (60 frames a second leave 16.7 ms).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/world.h"
#include "engine/sdl/backend.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

using namespace Engine;

namespace {

// The component types are registered before any widget is added. The canvas is anchored to all
// four corners with no extra size, so it fills the screen.
void BuildScreen() {
  World::Reset("bench");
  RegisterUiComponents();
  EventSystem::Install();
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->rectTransform()->anchorMin = {0, 0};
  canvas->rectTransform()->anchorMax = {1, 1};
  canvas->rectTransform()->sizeDelta = {0, 0};
  for (int i = 0; i < 100; ++i) {
    // Five columns 120 apart and twenty rows 60 apart: i = 7 is column 2, row 1, so x = 0 and y =
    // -540. Label, image and button sit at y, y + 20 and y + 40 within the row's 60.
    float x = float(i % 5) * 120 - 240, y = float(i / 5) * 60 - 600;
    GameObject* label = GameObject::CreateUI("label", canvas);
    label->rectTransform()->anchoredPosition = {x, y};
    label->rectTransform()->sizeDelta = {110, 20};
    auto* t = label->AddComponent<Text>();
    // The number makes every label's text different, while the button captions all read the same.
    t->text = "Questão " + std::to_string(i) + " <b>ação</b>";
    t->fontSize = 16;
    GameObject* image = GameObject::CreateUI("image", canvas);
    image->rectTransform()->anchoredPosition = {x, y + 20};
    image->rectTransform()->sizeDelta = {110, 18};
    auto* img = image->AddComponent<Image>();
    img->sprite = "UI Skins/default/label";
    img->type = Image::Type::Sliced;
    GameObject* button = GameObject::CreateUI("button", canvas);
    button->rectTransform()->anchoredPosition = {x, y + 40};
    button->rectTransform()->sizeDelta = {110, 18};
    button->AddComponent<Image>()->sprite = "UI Skins/default/ok";
    button->AddComponent<Button>();
    GameObject* caption = GameObject::CreateUI("Text", button);
    // Stretched over its parent, the caption takes the button's size.
    caption->rectTransform()->anchorMin = {0, 0};
    caption->rectTransform()->anchorMax = {1, 1};
    caption->rectTransform()->sizeDelta = {0, 0};
    caption->AddComponent<Text>()->text = "OK";
  }
  // One step before any timing, so the work of the first frame is not measured.
  Loop::Step(1.0 / 60);
}

void BM_FrameWithoutDrawing(benchmark::State& state) {
  Logger::SetEcho(false);
  BuildScreen();
  // No backend is started here, so the step has no renderer to draw with.
  for (auto _ : state) Loop::Step(1.0 / 60);
  World::Reset("");
}
BENCHMARK(BM_FrameWithoutDrawing)->Unit(benchmark::kMicrosecond);

void BM_BuildDrawList(benchmark::State& state) {
  Logger::SetEcho(false);
  BuildScreen();
  // Kept across iterations, so creating the list is not timed, only building it.
  DrawList list;
  for (auto _ : state) {
    list.Build();
    benchmark::DoNotOptimize(list.items.data());
  }
  World::Reset("");
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

// Common body of the three drawing benchmarks. The backend starts before the screen is built and
// stops only after the world has been emptied. With paintEach false, the frames after the first
// ones have nothing new to paint.
void DrawnFrames(benchmark::State& state, bool headless, bool paintEach = false) {
  Logger::SetEcho(false);
  SdlBackend::Options options;
  options.headless = headless;
  std::string error;
  if (!SdlBackend::Start(options, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  BuildScreen();
  Loop::Step(1.0 / 60);  // the labels are rendered once, then cached
  for (auto _ : state) {
    // Nothing on the screen changes between steps, so without this request the frame would not be
    // painted again.
    if (paintEach) RequestRedraw();
    Loop::Step(1.0 / 60);
  }
  World::Reset("");
  SdlBackend::Stop();
}

void BM_UnchangedFrameHeadless(benchmark::State& state) {
  DrawnFrames(state, true);
}
BENCHMARK(BM_UnchangedFrameHeadless)->Unit(benchmark::kMillisecond);

void BM_FramePaintedHeadless(benchmark::State& state) {
  DrawnFrames(state, true, true);
}
BENCHMARK(BM_FramePaintedHeadless)->Unit(benchmark::kMillisecond);

// The window path with its present; without a display SDL's dummy video driver stands in.
void BM_FrameDrawnInWindow(benchmark::State& state) {
  // Must come before DrawnFrames, since SDL reads the variable when it starts. The final 0 keeps a
  // driver already set in the environment.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  DrawnFrames(state, false, true);
}
BENCHMARK(BM_FrameDrawnInWindow)->Unit(benchmark::kMillisecond);

}  // namespace
