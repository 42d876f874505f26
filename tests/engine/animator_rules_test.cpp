// Animator states moved by parameters (bools, triggers, the end of a state) and the named
// moments they raise on the way.
#include <string>
#include <vector>

#include "engine/core/layout.h"
#include "engine/ui/effects.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

using namespace Engine;

namespace {

// A panel that opens and closes by a bool, can be shaken by a trigger from any state, and
// raises "opened" as it finishes opening and "closed" at the end of its closing.
constexpr const char* kPanel = R"({"name": "panel", "components": [{"type": "Animator",
  "states": ["closed", "opening", "open", "closing", "shake", "blink"],
  "lengths": [1, 0.5, 1, 0.5, 0.2, 0.3], "loops": [1, 0, 1, 0, 0, 1],
  "transitions": ["closed opening isOpen=true", "opening open end", "open closing isOpen=false",
                  "closing closed end", "* shake Shake", "shake open end",
                  "nowhere open end", "open closed sometimes", "closed", "open closed a=maybe"],
  "events": ["opening 0.5 opened", "closing 0.5 closed", "blink 0.1 tick", "ghost 1 x",
             "blink -1 y"]}]})";

class AnimatorRulesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterEffectComponents();
    GameObject* panel = Layouts::InstantiateText(kPanel, "panel.json");
    ASSERT_NE(panel, nullptr);
    animator = panel->GetComponent<Animator>();
    animator->onEvent += [this](const std::string& name) { raised.push_back(name); };
    Frames(1);
  }
  // Frames of 0.1 s.
  void Tenths(int n) { Frames(n, 0.1); }
  Animator* animator = nullptr;
  std::vector<std::string> raised;
  TestSupport::LogCapture log;
};

TEST_F(AnimatorRulesTest, ABoolOpensAndClosesThroughTheStatesEnds) {
  Tenths(20);
  EXPECT_EQ(animator->currentState(), "closed") << "nothing moves without its parameter";
  animator->SetBool("isOpen", true);
  Tenths(1);
  EXPECT_EQ(animator->currentState(), "opening");
  Tenths(4);
  EXPECT_EQ(animator->currentState(), "opening");
  EXPECT_TRUE(raised.empty());
  Tenths(2);
  EXPECT_EQ(animator->currentState(), "open");
  EXPECT_EQ(raised, std::vector<std::string>{"opened"}) << "raised once, as the opening ended";
  Tenths(10);
  EXPECT_EQ(animator->currentState(), "open") << "the bool still holds it open";
  animator->SetBool("isOpen", false);
  Tenths(8);
  EXPECT_EQ(animator->currentState(), "closed");
  EXPECT_EQ(raised, (std::vector<std::string>{"opened", "closed"}));
}

TEST_F(AnimatorRulesTest, ATriggerMovesFromAnyStateOnceAndIsUsedUp) {
  animator->SetBool("isOpen", true);
  Tenths(8);
  ASSERT_EQ(animator->currentState(), "open");
  animator->SetTrigger("Shake");
  Tenths(1);
  EXPECT_EQ(animator->currentState(), "shake");
  EXPECT_FALSE(animator->ConsumeTrigger("Shake")) << "the move used the trigger";
  Tenths(4);
  EXPECT_EQ(animator->currentState(), "open") << "the shake ends where its own rule says";
}

TEST_F(AnimatorRulesTest, ALoopingStateRaisesItsMomentOncePerLoop) {
  ASSERT_TRUE(animator->Play("blink"));
  Frames(30, 0.05);  // 1.5 s: five loops of 0.3 s
  EXPECT_EQ(raised, std::vector<std::string>(5, "tick"));
  raised.clear();
  Frames(1, 1.0);  // one long frame over three loops still raises it once
  EXPECT_EQ(raised, std::vector<std::string>{"tick"});
}

TEST_F(AnimatorRulesTest, MalformedRulesAreLoggedAndLeftOut) {
  EXPECT_EQ(log.Count(LogType::Error), 5) << testing::PrintToString(log.Problems());
  EXPECT_EQ(log.Count("Animator transition left out: \"nowhere open end\""), 1);
  EXPECT_EQ(log.Count("Animator event left out: \"blink -1 y\""), 1);
}

}  // namespace
