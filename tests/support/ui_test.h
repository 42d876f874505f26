#pragma once
// User-interface tests: the widgets registered, pointer and keyboard input delivered as the
// client delivers it, and helpers to build a screen from layout text and to use it as a
// player would (each action is followed by the frame that delivers it).

#include "engine/core/layout.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"

class UiTestBase : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::Input::Reset();
    Engine::RegisterUiComponents();
    Engine::EventSystem::Install();
  }
  // The tree of a layout text, after its first frame.
  static Engine::GameObject* Build(const char* layout, const char* file = "test.json") {
    Engine::GameObject* root = Engine::Layouts::InstantiateText(layout, file);
    Frames(1);
    return root;
  }
  static void Click(Engine::Vector2 at) {
    Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, at});
    Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Up, at});
    Frames(1);
  }
  static void Drag(Engine::Vector2 from, Engine::Vector2 to) {
    Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Down, from});
    Frames(1);
    Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Move, to});
    Frames(1);
    Engine::Input::FeedPointer({Engine::PointerEvent::Kind::Up, to});
    Frames(1);
  }
  static void PressKey(const char* key) {
    Engine::Input::FeedKey(key, true);
    Engine::Input::FeedKey(key, false);
    Frames(1);
  }
  static Engine::Vector2 CenterOf(Engine::GameObject* o) {
    return o->rectTransform()->ScreenRect().Center();
  }
};
