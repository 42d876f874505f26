#include "corvix/event_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ui_test.h"

namespace {

using Corvix::EventTriggerType;
using Engine::Input;
using Engine::PointerEvent;

class EventTriggerTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    Engine::GameObject* canvas = Engine::GameObject::CreateUI("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    pad = Engine::GameObject::CreateUI("pad", canvas);
    pad->rectTransform()->sizeDelta = {200, 200};
    pad->AddComponent<Engine::Image>();
    trigger = pad->AddComponent<Corvix::EventTrigger>();
    Frames(1);
  }
  void Pointer(PointerEvent::Kind kind) {
    Input::FeedPointer({kind, pad->rectTransform()->ScreenRect().Center()});
  }
  Engine::GameObject* pad = nullptr;
  Corvix::EventTrigger* trigger = nullptr;
};

TEST_F(EventTriggerTest, ListenersRunForTheirPointerEventsOnly) {
  std::vector<std::string> calls;
  namespace Ext = Corvix::Extensions;
  Ext::AddListener(trigger, EventTriggerType::PointerUp, [&] { calls.push_back("up"); });
  Ext::AddListener(trigger, EventTriggerType::PointerDown, [&] { calls.push_back("down"); });
  Ext::AddListener(trigger, EventTriggerType::PointerClick, [&] { calls.push_back("click"); });
  Ext::AddListener(trigger, EventTriggerType::PointerDown, [&] { calls.push_back("down 2"); });
  Pointer(PointerEvent::Kind::Down);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "down 2"}));
  Pointer(PointerEvent::Kind::Up);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"down", "down 2", "up", "click"}));
  Ext::AddListener(nullptr, EventTriggerType::Submit, [] {});  // logged, no crash
}

}  // namespace
