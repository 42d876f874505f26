#include "engine/core/layout.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/ui/widgets.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

using namespace Engine;

namespace {

class Screen1 : public Behaviour<Screen1> {
 public:
  Ref<Text> title;
  Ref<GameObject> panel;
  std::vector<Ref<Button>> buttons;
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Color tint;
  std::vector<std::string> words;
  bool title_seen_in_awake = false;
  void Awake() override { title_seen_in_awake = bool(title); }
};

class LayoutTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterUiComponents();
    Registry::Type<Screen1>("Screen1")
        .Field("title", &Screen1::title)
        .Field("panel", &Screen1::panel)
        .Field("buttons", &Screen1::buttons)
        .Field("count", &Screen1::count)
        .Field("speed", &Screen1::speed)
        .Field("flag", &Screen1::flag)
        .Field("label", &Screen1::label)
        .Field("tint", &Screen1::tint)
        .Field("words", &Screen1::words);
    log.Clear();  // only what the test itself does counts
  }
  // Warnings and errors, each as "message @ context".
  std::vector<std::string> Logged() const {
    std::vector<std::string> lines;
    for (const auto& e : log.entries())
      if (e.type != LogType::Log) lines.push_back(e.message + " @ " + e.context);
    return lines;
  }
  TestSupport::LogCapture log;
};

constexpr const char* kScreen = R"({
  "name": "Quiz", "rect": {"stretch": true},
  "components": [{"type": "Screen1", "title": "@panel/title", "panel": "@/Quiz/panel",
                  "buttons": ["@panel/a", "@panel/b"], "count": 3, "speed": 1.5, "flag": true,
                  "label": "Olá", "tint": "#FF800080", "words": ["um", "dois"]}],
  "children": [{"name": "panel", "active": false,
                "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.5], "sizeDelta": [0, 0]},
                "children": [{"name": "title", "components": [{"type": "Text", "text": "Pergunta"}]},
                             {"name": "a", "components": [{"type": "Button"}]},
                             {"name": "b", "components": [{"type": "Button", "interactable": false}]}]}]
})";

TEST_F(LayoutTest, BuildsTreeRectanglesFieldsAndReferencesBeforeAwake) {
  GameObject* quiz = Layouts::InstantiateText(kScreen, "quiz.json");
  ASSERT_NE(quiz, nullptr);
  auto* screen = quiz->GetComponent<Screen1>();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->title_seen_in_awake);
  EXPECT_EQ(screen->title->text, "Pergunta");
  EXPECT_EQ(screen->panel.get(), quiz->Find("panel"));
  ASSERT_EQ(screen->buttons.size(), 2u);
  EXPECT_FALSE(screen->buttons[1]->interactable);
  EXPECT_EQ(screen->count, 3);
  EXPECT_FLOAT_EQ(screen->speed, 1.5f);
  EXPECT_TRUE(screen->flag);
  EXPECT_EQ(screen->label, "Olá");
  EXPECT_FLOAT_EQ(screen->tint.g, 128.0f / 255);
  EXPECT_EQ(screen->words, (std::vector<std::string>{"um", "dois"}));
  EXPECT_FALSE(quiz->Find("panel")->activeSelf());
  // The child without a "rect" still lays out in its parent's rectangle.
  EXPECT_NE(quiz->Find("panel/title")->rectTransform(), nullptr);
  EXPECT_EQ(quiz->Find("panel")->rectTransform()->WorldRect(), (Rect{0, 0, 640, 690}));
  EXPECT_TRUE(Logged().empty());
}

TEST_F(LayoutTest, CloneOfBuiltLayoutPointsIntoTheCopy) {
  GameObject* quiz = Layouts::InstantiateText(kScreen, "quiz.json");
  GameObject* copy = Instantiate(*quiz);
  auto* screen = copy->GetComponent<Screen1>();
  EXPECT_EQ(screen->title->gameObject(), copy->Find("panel/title"));
  EXPECT_EQ(screen->buttons[0]->gameObject(), copy->Find("panel/a"));
}

TEST_F(LayoutTest, BadInputGivesOneClearLineAndNoCrash) {
  struct Case {
    const char* layout;
    const char* expected;  // in the logged line
  } cases[] = {
      {R"({"name": "x", "children": [)", "Malformed layout"},
      {R"({"name": "x", "components": [{"type": "NoSuchThing"}]})", "Unknown component type"},
      {R"({"name": "x", "components": [{"type": "Screen1", "count": "many"}]})", "Wrong value"},
      {R"({"name": "x", "components": [{"type": "Screen1", "title": "@nowhere"}]})",
       "No object at @nowhere"},
      {R"({"name": "x", "components": [{"type": "Screen1", "nope": 1}]})", "Unknown field"},
      {R"({"name": "x", "children": [{"name": "y", "components": [{"type": "Screen1", "title": "@"}]}]})",
       "lacks the component"},
      {R"({"name": "x", "children": 5})", "must be a list"},
      {R"({"name": "x", "prefab": "no/such/prefab"})", "Layout not found: no/such/prefab"},
  };
  for (auto& c : cases) {
    log.Clear();
    Layouts::InstantiateText(c.layout, "bad.json");
    const auto logged = Logged();
    ASSERT_FALSE(logged.empty()) << c.layout;
    EXPECT_NE(logged[0].find(c.expected), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("bad.json"), std::string::npos) << logged[0];
  }
}

TEST_F(LayoutTest, ScenesComeFromTheAssetsFolderAndMissingOnesKeepTheCurrentScene) {
  auto dir = std::filesystem::temp_directory_path() / "zelkora-layout-test";
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "Prefabs");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  };
  write("scenes/Menu.json", R"({"objects": [{"name": "Canvas", "rect": {"stretch": true},
      "components": [{"type": "Canvas"}], "children": [{"name": "row", "prefab": "Prefabs/row",
      "rect": {"anchoredPosition": [0, 40]}}]}, {"name": "Second"}]})");
  write("Prefabs/row.json", R"({"name": "template", "children": [{"name": "Label",
      "components": [{"type": "Text", "text": "linha"}]}]})");
  auto old_root = Resources::Root();
  Resources::SetRoot(dir);
  Layouts::ClearCache();
  EXPECT_TRUE(Layouts::LoadScene("Menu"));
  Frames(1);
  EXPECT_EQ(World::Get().ActiveScene().Name(), "Menu");
  EXPECT_EQ(World::Get().ActiveScene().roots().size(), 2u);
  GameObject* row = World::Get().FindPath("Canvas/row");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->rectTransform(), nullptr);
  EXPECT_EQ(row->rectTransform()->anchoredPosition, (Vector2{0, 40}));
  EXPECT_EQ(row->Find("Label")->GetComponent<Text>()->text, "linha");
  EXPECT_NE(Layouts::Instantiate("Prefabs/row", row), nullptr);

  EXPECT_FALSE(Layouts::LoadScene("Missing"));
  Frames(1);
  EXPECT_EQ(World::Get().ActiveScene().Name(), "Menu");
  EXPECT_EQ(Resources::Resolve("../etc/passwd"), std::filesystem::path());
  Resources::SetRoot(old_root);
  Layouts::ClearCache();
  std::filesystem::remove_all(dir);
}

}  // namespace
