#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avatar/avatar.h"
#include "avatar/catalogue.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

namespace {

using Engine::GameObject;
using Engine::Image;
using Engine::SpriteRenderer;
using Zelkora::AvatarCatalogue;
using Zelkora::AvatarSet;

constexpr const char* kCatalogue = R"({"avatar": [
  {"name": "0", "part": "body", "sprite": "Avatar/body/0", "shader": "Avatar/HSV"},
  {"name": "tan", "part": "body", "sprite": "Avatar/body/tan", "shader": "Avatar/HSV"},
  {"name": "0", "part": "shoes", "sprite": "Avatar/shoes/0"},
  {"name": "0", "part": "pants", "sprite": "Avatar/pants/0", "shader": "Avatar/HSV"},
  {"name": "0", "part": "shirt", "sprite": "Avatar/shirt/0", "shader": "Avatar/HSV"},
  {"name": "0", "part": "eyes", "sprite": "Avatar/eyes/0"},
  {"name": "0", "part": "mouth", "sprite": "Avatar/mouth/0"},
  {"name": "0", "part": "hair", "sprite": "Avatar/hair/0", "shader": "Avatar/HSV"},
  {"name": "0", "part": "crown", "sprite": "Avatar/crown/0"}
]})";

const std::vector<std::string> kPartNames{"body", "shoes", "pants", "shirt",
                                          "eyes", "mouth", "hair",  "crown"};

// holder / parts / layer (the one template layer), holder / auras / 0, 1, 5, glow
class MountTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(AvatarCatalogue::LoadText(kCatalogue));
    log.Clear();  // only what the test itself does counts
    holder = GameObject::CreateUI("avatar");
    parts = GameObject::CreateUI("parts", holder);
    GameObject* auras = GameObject::CreateUI("auras", holder);
    for (const char* name : {"0", "1", "5", "glow"}) GameObject::CreateUI(name, auras);
  }
  void TearDown() override {
    AvatarCatalogue::Unload();
    EngineTest::TearDown();
  }

  std::vector<std::string> LayerNames() const {
    std::vector<std::string> names;
    for (const auto& child : parts->children()) names.push_back(child->name());
    return names;
  }
  std::vector<bool> AurasShown() const {
    std::vector<bool> shown;
    for (const auto& aura : holder->Find("auras")->children()) shown.push_back(aura->activeSelf());
    return shown;
  }
  template <class T>
  T* Layer(const std::string& name) const {
    GameObject* layer = parts->Find(name);
    return layer ? layer->GetComponent<T>() : nullptr;
  }

  TestSupport::LogCapture log;
  GameObject* holder = nullptr;
  GameObject* parts = nullptr;
};

TEST_F(MountTest, InterfaceLayersShowRecolouredPiecesOverTheirOwnSprite) {
  GameObject::CreateUI("layer", parts)->AddComponent<Image>()->sprite = "UI/blank";
  AvatarSet set("tan&&0&missing", "0.5:0.25:0.75&0.1:0.2:0.3");
  set.Mount(holder, 0, false);
  EXPECT_EQ(LayerNames(), kPartNames);

  Image* body = Layer<Image>("body");
  EXPECT_EQ(body->activeSprite(), "Avatar/body/tan");
  EXPECT_EQ(body->sprite, "UI/blank");  // the layout's own sprite stays underneath
  EXPECT_EQ(body->material.shader, "Avatar/HSV");
  EXPECT_EQ(body->material.floats, (std::map<std::string, float, std::less<>>{
                                       {"_Hue", 0.5f}, {"_Sat", 0.25f}, {"_Val", 0.75f}}));
  EXPECT_TRUE(body->enabled());

  // A piece without shader stays uncoloured whatever its triple.
  Image* shoes = Layer<Image>("shoes");
  EXPECT_EQ(shoes->activeSprite(), "UI/blank");  // "" is no catalogue name: an empty piece
  EXPECT_TRUE(shoes->material.floats.empty());
  EXPECT_TRUE(shoes->material.shader.empty());

  EXPECT_EQ(Layer<Image>("pants")->material.GetFloat("_Sat"), 1);  // neutral (0, 1, 1)
  EXPECT_EQ(Layer<Image>("shirt")->activeSprite(), "UI/blank");    // "missing": empty piece
  EXPECT_EQ(Layer<Image>("hair")->activeSprite(), "Avatar/hair/0");
}

TEST_F(MountTest, ALayerWithoutItsOwnSpriteIsDisabledAndRemountingKeepsTheFallback) {
  GameObject::CreateUI("layer", parts)->AddComponent<Image>();
  AvatarSet("tan", "0:1:1").Mount(holder, 0, false);
  EXPECT_FALSE(Layer<Image>("body")->enabled());
  EXPECT_EQ(Layer<Image>("body")->activeSprite(), "Avatar/body/tan");

  AvatarSet("missing", "0:1:1").Mount(holder, 0, false);
  EXPECT_EQ(parts->childCount(), 8u);                          // no layers added a second time
  EXPECT_EQ(Layer<Image>("body")->activeSprite(), "");         // back to its own (none)
  EXPECT_TRUE(Layer<Image>("body")->material.shader.empty());  // an empty piece: uncoloured
}

TEST_F(MountTest, WorldSpritesTakeThePieceSpriteAndMaterial) {
  GameObject* layer = GameObject::Create("layer", parts);
  layer->AddComponent<SpriteRenderer>()->sprite = "World/blank";
  AvatarSet set("tan&0", "0.5:1:1");
  set.Mount(holder, 0, false);
  EXPECT_EQ(LayerNames(), kPartNames);
  EXPECT_EQ(Layer<SpriteRenderer>("body")->sprite, "Avatar/body/tan");
  EXPECT_EQ(Layer<SpriteRenderer>("body")->material.GetFloat("_Hue"), 0.5f);
  EXPECT_EQ(Layer<SpriteRenderer>("shoes")->sprite, "Avatar/shoes/0");
  EXPECT_TRUE(Layer<SpriteRenderer>("shoes")->material.shader.empty());

  AvatarSet("missing", "0:1:1").Mount(holder, 0, false);
  EXPECT_EQ(Layer<SpriteRenderer>("body")->sprite, "");  // a blank layer
  EXPECT_TRUE(Layer<SpriteRenderer>("body")->material.shader.empty());
}

TEST_F(MountTest, PartsWithoutPieceLeaveTheirLayerAsItWas) {
  GameObject* layer = GameObject::CreateUI("layer", parts);
  auto* image = layer->AddComponent<Image>();
  image->sprite = "UI/blank";
  image->material.SetFloat("_Hue", 0.9f);
  AvatarSet().Mount(holder, 0, false);  // a new set holds no piece at all
  EXPECT_EQ(LayerNames(), kPartNames);
  for (const auto& name : kPartNames) {
    EXPECT_EQ(Layer<Image>(name)->sprite, "UI/blank") << name;
    EXPECT_EQ(Layer<Image>(name)->material.GetFloat("_Hue"), 0.9f) << name;
  }
}

TEST_F(MountTest, CrownFollowsTheKingAndAurasTheCombo) {
  GameObject::CreateUI("layer", parts)->AddComponent<Image>();
  AvatarSet set("", "");
  struct Case {
    int combo;
    bool king;
    std::vector<bool> auras;  // "0", "1", "5", "glow"
  };
  const std::vector<Case> cases{{0, false, {true, false, false, false}},
                                {1, true, {true, true, false, false}},
                                {7, false, {true, true, true, false}},
                                {-1, true, {false, false, false, false}}};
  for (const auto& c : cases) {
    set.Mount(holder, c.combo, c.king);
    EXPECT_EQ(parts->Find("crown")->activeSelf(), c.king) << c.combo;
    EXPECT_EQ(AurasShown(), c.auras) << c.combo;
  }
}

TEST_F(MountTest, AHolderWithoutLayersIsLoggedAndLeftAlone) {
  AvatarSet set("tan", "0:1:1");
  set.Mount(holder, 3, true);  // "parts" has no template layer
  set.Mount(nullptr, 3, true);
  GameObject* bare = GameObject::CreateUI("bare");
  set.Mount(bare, 3, true);
  EXPECT_EQ(parts->childCount(), 0u);
  EXPECT_EQ(AurasShown(), (std::vector<bool>{true, true, true, true}));  // untouched
  EXPECT_EQ(log.Problems().size(), 3u);
}

}  // namespace
