// Beta objects: hidden until the switch is on, shown and hidden together, and a destroyed one
// leaves the registry (a later switch must not touch it).
#include "shell/beta_feature.h"

#include <gtest/gtest.h>

#include "engine/core/layout.h"
#include "engine/core/registry.h"
#include "shell/general.h"
#include "support/engine_test.h"

using Zelkora::BetaFeature;

namespace {

// "a", "b" and "c" carry the component; "plain" does not and must stay visible whatever the switch
// says.
constexpr const char* kScreen = R"({"name": "Canvas", "children": [
  {"name": "a", "components": [{"type": "BetaFeature"}]},
  {"name": "b", "components": [{"type": "BetaFeature"}]},
  {"name": "c", "components": [{"type": "BetaFeature"}]},
  {"name": "plain"}]})";

class BetaFeatureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Zelkora::RegisterShellComponents();
    // The switch and the registry are static, so they are cleared before the layout adds its three
    // carriers and again after each test.
    BetaFeature::ResetForTests();
    canvas = Engine::Layouts::InstantiateText(kScreen, "beta.json");
    ASSERT_NE(canvas, nullptr);
    Frames(1);
  }
  void TearDown() override {
    BetaFeature::ResetForTests();
    EngineTest::TearDown();
  }
  // Reads the object's own flag, not its parents'. The path must exist, since the result of Find
  // is used unchecked.
  bool Shown(const char* path) { return canvas->Find(path)->activeSelf(); }
  Engine::GameObject* canvas = nullptr;
};

TEST_F(BetaFeatureTest, CarriersShowOnlyWhileEnabledAndTogether) {
  EXPECT_FALSE(BetaFeature::Enabled());
  EXPECT_FALSE(Shown("a") || Shown("b") || Shown("c"));
  EXPECT_TRUE(Shown("plain"));
  EXPECT_EQ(BetaFeature::Registered(), 3u);

  // No frame runs before the next check: the switch acts on the registered objects at once. The
  // new carrier below does get a frame first.
  BetaFeature::Enabled(true);
  EXPECT_TRUE(Shown("a") && Shown("b") && Shown("c"));
  Engine::GameObject* later = Engine::Layouts::InstantiateText(
      R"({"name": "later", "components": [{"type": "BetaFeature"}]})", "later.json");
  Frames(1);
  EXPECT_TRUE(later->activeSelf()) << "a carrier made while enabled starts shown";

  BetaFeature::Enabled(false);
  EXPECT_FALSE(Shown("a") || Shown("b") || Shown("c") || later->activeSelf());
  EXPECT_TRUE(Shown("plain"));
}

TEST_F(BetaFeatureTest, ADestroyedCarrierLeavesTheRegistry) {
  Engine::Destroy(canvas->Find("b"));
  Frames(1);
  EXPECT_EQ(BetaFeature::Registered(), 2u);
  BetaFeature::Enabled(true);  // would touch the destroyed object if it were still listed
  // "b" is not asked for, because it is no longer under the canvas.
  EXPECT_TRUE(Shown("a") && Shown("c"));
  // Destroying the parent takes the remaining carriers with it, so the count falls from 2 to 0.
  Engine::Destroy(canvas);
  Frames(1);
  EXPECT_EQ(BetaFeature::Registered(), 0u);
}

}  // namespace
