/*
 * Builds object trees from JSON layouts and compares the live objects and the captured log with
 * what the text asks for: rectangles, typed fields, references by path, prefabs, includes and
 * scenes. The fixture registers two components, and the tests feed them either inline text or
 * files in a temporary resource root. That root and the layout cache outlive a single test, so a
 * test that writes files sets the root, clears the cache, loads, and then puts both back.
 */
#include "engine/core/layout.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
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
  // Recorded inside Awake because a check made afterwards could not tell whether title was
  // resolved before or after Awake ran. It is not registered as a layout field.
  bool title_seen_in_awake = false;
  void Awake() override { title_seen_in_awake = bool(title); }
};

// A struct member of a component, with a struct inside it and a reference.
struct Easing {
  // The default has two points, so the three-point lists set by the tests cannot be mistaken for
  // it.
  std::vector<Vector2> keys{{0, 0}, {1, 1}};
  template <class Fields>
  static void LayoutFields(Fields& f) {
    f.Field("keys", &Easing::keys);
  }
};
struct Fade {
  float duration = 0.5f;
  bool loop = false;
  Easing curve;
  Ref<Text> label;
  // Calls are chained, so Field must return something that has Field as well. curve has a
  // LayoutFields of its own, which is how a nested name such as open.curve.keys comes about.
  template <class Fields>
  static void LayoutFields(Fields& f) {
    f.Field("duration", &Fade::duration)
        .Field("loop", &Fade::loop)
        .Field("curve", &Fade::curve)
        .Field("label", &Fade::label);
  }
};
class Panel1 : public Behaviour<Panel1> {
 public:
  // Two members of one struct type let a test set open and check that close is left alone.
  Fade open, close;
  int count = 0;
};

class LayoutTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Registration comes before a test builds anything: a type or field name that the registry
    // does not know is logged as an error or warning instead of being set.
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
    Registry::Type<Panel1>("Panel1")
        .Field("open", &Panel1::open)
        .Field("close", &Panel1::close)
        .Field("count", &Panel1::count);
    log.Clear();  // only what the test itself does counts
  }
  // Warnings and errors, each as "message @ context".
  std::vector<std::string> Logged() const {
    std::vector<std::string> lines;
    // Plain Log entries are skipped, so an informational message does not upset the tests that
    // expect an empty list.
    for (const auto& e : log.entries())
      if (e.type != LogType::Log) lines.push_back(e.message + " @ " + e.context);
    return lines;
  }
  TestSupport::LogCapture log;
};

// A reference such as "@panel/title" starts at the object that holds the component, while
// "@/Quiz/panel" starts above the root and names the root too. The panel is inactive and its
// children have no "rect", which the first test relies on.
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
  // Button b is the one declared not interactable, so this also shows that the list keeps the
  // order of the JSON.
  EXPECT_FALSE(screen->buttons[1]->interactable);
  EXPECT_EQ(screen->count, 3);
  EXPECT_FLOAT_EQ(screen->speed, 1.5f);
  EXPECT_TRUE(screen->flag);
  EXPECT_EQ(screen->label, "Olá");
  // The colour is read as red, green, blue, alpha: in #FF800080 the second byte is 0x80 = 128,
  // giving 128/255, about 0.5. Reading alpha first would make green 0.
  EXPECT_FLOAT_EQ(screen->tint.g, 128.0f / 255);
  EXPECT_EQ(screen->words, (std::vector<std::string>{"um", "dois"}));
  // The references above reach into this inactive panel and Find returns it too, so neither skips
  // objects that are switched off.
  EXPECT_FALSE(quiz->Find("panel")->activeSelf());
  // The child without a "rect" still lays out in its parent's rectangle.
  EXPECT_NE(quiz->Find("panel/title")->rectTransform(), nullptr);
  // With a sizeDelta of 0 the anchors alone give the size: the full width and half the height of
  // Quiz, which is therefore 640 by 1380.
  EXPECT_EQ(quiz->Find("panel")->rectTransform()->WorldRect(), (Rect{0, 0, 640, 690}));
  EXPECT_TRUE(Logged().empty());
}

TEST_F(LayoutTest, CloneOfBuiltLayoutPointsIntoTheCopy) {
  GameObject* quiz = Layouts::InstantiateText(kScreen, "quiz.json");
  GameObject* copy = Instantiate(*quiz);
  auto* screen = copy->GetComponent<Screen1>();
  // Compared by object, not by text: a reference still pointing into the original would show the
  // same name and content.
  EXPECT_EQ(screen->title->gameObject(), copy->Find("panel/title"));
  EXPECT_EQ(screen->buttons[0]->gameObject(), copy->Find("panel/a"));
}

TEST_F(LayoutTest, AStructMembersFieldsAreSetGroupedOrDottedAndItsReferencesFollowAClone) {
  // The cases spell the same values in three ways: nested groups, dotted names throughout, and a
  // mix with a dotted key inside a group.
  struct Case {
    const char* fields;
  } cases[] = {
      {R"("open": {"duration": 2, "loop": true, "curve": {"keys": [[0, 0], [0.5, 0.8], [1, 1]]},
                   "label": "@title"})"},
      {R"("open.duration": 2, "open.loop": true, "open.curve.keys": [[0, 0], [0.5, 0.8], [1, 1]],
          "open.label": "@title")"},
      {R"("open": {"duration": 2, "loop": true, "curve.keys": [[0, 0], [0.5, 0.8], [1, 1]]},
          "open.label": "@title")"},
  };
  for (auto& c : cases) {
    log.Clear();
    // The fields are pasted in after the type, so a case is bare key-value pairs without outer
    // braces or a trailing comma. The count that follows checks that a plain field beside the
    // struct is still read.
    const std::string layout = std::string(R"({"name": "p", "components": [{"type": "Panel1", )") +
                               c.fields + R"(, "count": 4}],
        "children": [{"name": "title", "components": [{"type": "Text"}]}]})";
    GameObject* root = Layouts::InstantiateText(layout, "panel.json");
    ASSERT_NE(root, nullptr) << c.fields;
    auto* panel = root->GetComponent<Panel1>();
    EXPECT_FLOAT_EQ(panel->open.duration, 2) << c.fields;
    EXPECT_TRUE(panel->open.loop) << c.fields;
    EXPECT_EQ(panel->open.curve.keys, (std::vector<Vector2>{{0, 0}, {0.5f, 0.8f}, {1, 1}}));
    // A path inside a struct starts at the object holding the component, as for a direct field,
    // and the Ref<Text> receives the Text component found there.
    EXPECT_EQ(panel->open.label.get(), root->Find("title")->GetComponent<Text>()) << c.fields;
    // The other member of the same struct type keeps its defaults.
    EXPECT_FLOAT_EQ(panel->close.duration, 0.5f);
    EXPECT_FALSE(panel->close.loop);
    EXPECT_EQ(panel->close.label.get(), nullptr);
    EXPECT_EQ(panel->count, 4);
    // The streamed message is evaluated only on failure, so Logged()[0] is not touched when the
    // list is empty.
    EXPECT_TRUE(Logged().empty()) << c.fields << ": " << Logged()[0];
    // The reference lies inside a struct, so cloning has to redirect it there as well as in the
    // component's direct fields.
    GameObject* copy = Instantiate(*root);
    EXPECT_EQ(copy->GetComponent<Panel1>()->open.label->gameObject(), copy->Find("title"));
  }
}

TEST_F(LayoutTest, AStructMembersWrongFieldsAreWarnedByTheirFullName) {
  // Nested keys are reported by their dotted name even when written as groups. A number given to a
  // struct member counts as an unknown field, whereas an object given to a plain field counts as a
  // wrong value.
  struct Case {
    const char* fields;
    const char* expected;
  } cases[] = {
      {R"("open": {"durashon": 2})", "Unknown field \"open.durashon\" of Panel1"},
      {R"("open": {"duration": "long"})", "Wrong value for field \"open.duration\""},
      {R"("open": {"curve": {"keys": [[0, 0, 0]]}})", "Wrong value for field \"open.curve.keys\""},
      {R"("open": 3)", "Unknown field \"open\" of Panel1"},
      {R"("count": {"duration": 2})", "Wrong value for field \"count\""},
  };
  for (auto& c : cases) {
    log.Clear();
    const std::string layout =
        std::string(R"({"name": "p", "components": [{"type": "Panel1", )") + c.fields + "}]}";
    GameObject* root = Layouts::InstantiateText(layout, "panel.json");
    ASSERT_NE(root, nullptr);
    const auto logged = Logged();
    // One mistake must give one line, and stopping here on a mismatch also protects the index
    // below.
    ASSERT_EQ(logged.size(), 1u) << c.fields;
    EXPECT_NE(logged[0].find(c.expected), std::string::npos) << logged[0];
    // A rejected value leaves the field as it was: duration keeps its default of 0.5 even when the
    // layout gives it a string.
    EXPECT_FLOAT_EQ(root->GetComponent<Panel1>()->open.duration, 0.5f) << c.fields;
  }
}

TEST_F(LayoutTest, BadInputGivesOneClearLineAndNoCrash) {
  // A lone "@" means the object holding the component: y is found, but it has no Text for title,
  // hence the message about the lacking component.
  struct Case {
    const char* layout;
    const char* expected;  // in the logged line
  } cases[] = {
      {R"({"name": "x", "children": [)", "Malformed layout"},
      // A number too large for a double (found by the layout fuzzer): no exception escapes.
      {R"({"name": "x", "rect": {"sizeDelta": [1e999, 0]}})", "Malformed layout"},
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
    // Only the first line is matched, so follow-up lines are allowed. It must hold both the reason
    // and the source name passed to InstantiateText, even when the text cannot be parsed.
    EXPECT_NE(logged[0].find(c.expected), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("bad.json"), std::string::npos) << logged[0];
  }
}

TEST_F(LayoutTest, ScenesComeFromTheAssetsFolderAndMissingOnesKeepTheCurrentScene) {
  auto dir = std::filesystem::temp_directory_path() / "zelkora-layout-test";
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "Prefabs");
  // The stream is a temporary, so the file is flushed and closed before the next statement runs.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
  };
  // The row has a name and a rect beside its "prefab" key. Both apply to the built object, so it
  // is found as Canvas/row and not as "template", while its Label comes from the prefab file.
  write("scenes/Menu.json", R"({"objects": [{"name": "Canvas", "rect": {"stretch": true},
      "components": [{"type": "Canvas"}], "children": [{"name": "row", "prefab": "Prefabs/row",
      "rect": {"anchoredPosition": [0, 40]}}]}, {"name": "Second"}]})");
  write("Prefabs/row.json", R"({"name": "template", "children": [{"name": "Label",
      "components": [{"type": "Text", "text": "linha"}]}]})");
  auto old_root = Resources::Root();
  Resources::SetRoot(dir);
  // Cleared after the root changes, so that layouts read under the previous root are not reused.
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
  // The same path as in the "prefab" key, without .json, also works from code with a parent
  // object.
  EXPECT_NE(Layouts::Instantiate("Prefabs/row", row), nullptr);

  EXPECT_FALSE(Layouts::LoadScene("Missing"));
  Frames(1);
  EXPECT_EQ(World::Get().ActiveScene().Name(), "Menu");
  // A path that climbs out of the root resolves to an empty path.
  EXPECT_EQ(Resources::Resolve("../etc/passwd"), std::filesystem::path());
  // The root and the cache are put back before the folder is deleted, so later tests do not start
  // from it.
  Resources::SetRoot(old_root);
  Layouts::ClearCache();
  std::filesystem::remove_all(dir);
}

// Layout files by path under the assets folder, with their text.
using Files = std::vector<std::pair<std::string, std::string>>;

// A throw-away assets folder holding the given files, made the resource root for one test.
class AssetsFolder {
 public:
  // The previous root is saved in the initialiser list, before the body replaces it. The process
  // id keeps test processes running side by side apart, but within one process the name is the
  // same, so only one AssetsFolder may be alive at a time.
  explicit AssetsFolder(const Files& files)
      : dir_(std::filesystem::temp_directory_path() /
             ("zelkora-layout-" + std::to_string(::getpid()))),
        old_root_(Resources::Root()) {
    // Leftovers under the same name are removed first, so that a file a test expects to be missing
    // really is.
    std::filesystem::remove_all(dir_);
    for (auto& [name, text] : files) {
      std::filesystem::create_directories((dir_ / name).parent_path());
      std::ofstream(dir_ / name) << text;
    }
    Resources::SetRoot(dir_);
    // Tests reuse paths with different text, scenes/Bad.json for one, so a cached copy would hide
    // the new file.
    Layouts::ClearCache();
  }
  // As a destructor this also runs when an ASSERT leaves the test early.
  ~AssetsFolder() {
    Resources::SetRoot(old_root_);
    Layouts::ClearCache();
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_root_;
};

// A scene frame whose page lives in a file of its own; the page itself includes its panel.
// References go from the frame into the page, from the page to the frame, and inside each file.
const Files kSplitScene = {
    {"scenes/Home.json", R"({"objects": [{"name": "Canvas", "rect": {"stretch": true},
      "children": [{"name": "Menu",
        "components": [{"type": "Screen1", "title": "@Page/panel/title", "panel": "@Page"}],
        "children": [{"name": "first"}, {"include": "scenes/Home/Page"}, {"name": "last"}]}]}]})"},
    {"scenes/Home/Page.json", R"({"name": "Page", "active": false,
      "components": [{"type": "Screen1", "title": "@panel/title", "panel": "@/Canvas/Menu/last",
                      "buttons": ["@panel/ok"]}],
      "children": [{"include": "scenes/Home/Panel"}]})"},
    {"scenes/Home/Panel.json", R"({"name": "panel", "rect": {"anchoredPosition": [0, 40]},
      "children": [{"name": "title", "components": [{"type": "Text", "text": "Temas"}]},
                   {"name": "ok", "components": [{"type": "Button"}]}]})"},
};

TEST_F(LayoutTest, AnIncludeSplicesTheFilesObjectInPlaceAndReferencesCrossFiles) {
  AssetsFolder assets(kSplitScene);
  ASSERT_TRUE(Layouts::LoadScene("Home"));
  Frames(1);
  GameObject* menu = World::Get().FindPath("Canvas/Menu");
  ASSERT_NE(menu, nullptr);
  // The children are first, Page and last: the include turns into one child, with no wrapper
  // object around it.
  ASSERT_EQ(menu->childCount(), 3u);
  EXPECT_EQ(menu->child(1)->name(), "Page");  // in the include's place among its siblings
  GameObject* page = menu->Find("Page");
  EXPECT_FALSE(page->activeSelf());
  EXPECT_NE(page->rectTransform(), nullptr);  // a rectangle, as its parent is one
  EXPECT_EQ(page->Find("panel")->rectTransform()->anchoredPosition, (Vector2{0, 40}));

  auto* frame_screen = menu->GetComponent<Screen1>();
  // This text is two files away, since Home includes Page and Page includes Panel. The path is
  // followed through the assembled tree.
  EXPECT_EQ(frame_screen->title->text, "Temas");
  EXPECT_EQ(frame_screen->panel.get(), page);
  auto* page_screen = page->GetComponent<Screen1>();
  EXPECT_EQ(page_screen->title.get(), page->Find("panel/title")->GetComponent<Text>());
  // The leading slash means the scene's root, not the root of the file holding the reference. last
  // also comes after the include, so resolving references while the page is being built would not
  // find it yet.
  EXPECT_EQ(page_screen->panel.get(), menu->Find("last"));
  ASSERT_EQ(page_screen->buttons.size(), 1u);
  EXPECT_EQ(page_screen->buttons[0].get(), page->Find("panel/ok")->GetComponent<Button>());
  const auto logged = Logged();
  EXPECT_TRUE(logged.empty()) << logged[0];
}

TEST_F(LayoutTest, ABadIncludeIsLeftOutWithOneLineNamingTheFileAndPosition) {
  struct Case {
    const char* name;
    Files files;  // besides scenes/Bad.json
    // Raw JSON for the value, so a path carries its own quotes and the "not a path" case is a bare
    // 3.
    const char* include;
    // A cycle is written as the chain from the scene to the repeated file. With A and B including
    // each other, it is reported at /children/0 of B, where A is asked for again. Positions inside
    // an included file count from that file's own root.
    std::vector<std::string> expected;  // in the first logged line
  } cases[] = {
      {"missing file",
       {},
       R"("scenes/Bad/Nope")",
       {"Layout not found: scenes/Bad/Nope", "scenes/Bad: objects/0/children/1"}},
      {"not a path", {}, "3", {"\"include\" must be a resource path", "objects/0/children/1"}},
      {"malformed file",
       {{"scenes/Bad/Page.json", R"({"name": "Page", )"}},
       R"("scenes/Bad/Page")",
       {"Malformed layout", "scenes/Bad/Page"}},
      {"a scene, not an object",
       {{"scenes/Bad/Page.json", R"({"objects": []})"}},
       R"("scenes/Bad/Page")",
       {"An included file must hold one object", "objects/0/children/1"}},
      {"includes itself",
       {{"scenes/Bad/Page.json", R"({"include": "scenes/Bad/Page"})"}},
       R"("scenes/Bad/Page")",
       {"Include cycle: scenes/Bad -> scenes/Bad/Page -> scenes/Bad/Page"}},
      {"a cycle of two files",
       {{"scenes/Bad/A.json", R"({"name": "A", "children": [{"include": "scenes/Bad/B"}]})"},
        {"scenes/Bad/B.json", R"({"name": "B", "children": [{"include": "scenes/Bad/A"}]})"}},
       R"("scenes/Bad/A")",
       {"Include cycle: scenes/Bad -> scenes/Bad/A -> scenes/Bad/B -> scenes/Bad/A",
        "scenes/Bad/B: /children/0"}},
      {"includes the scene",
       {{"scenes/Bad/Page.json", R"({"include": "scenes/Bad"})"}},
       R"("scenes/Bad/Page")",
       {"Include cycle: scenes/Bad -> scenes/Bad/Page -> scenes/Bad"}},
      {"an error inside the included file",
       {{"scenes/Bad/Page.json",
         R"({"name": "Page", "children": [{"name": "x", "components": [{"type": "Nope"}]}]})"}},
       R"("scenes/Bad/Page")",
       {"Unknown component type", "scenes/Bad/Page: /children/0/components/0"}},
      {"a reference that names nothing",
       {{"scenes/Bad/Page.json",
         R"({"name": "Page", "components": [{"type": "Screen1", "title": "@nowhere"}]})"}},
       R"("scenes/Bad/Page")",
       {"No object at @nowhere", "scenes/Bad/Page: /components/0/title"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto files = c.files;
    // The include stands between two siblings, so its position is objects/0/children/1: the first
    // object, second child.
    files.push_back({"scenes/Bad.json", std::string(R"({"objects": [{"name": "Canvas",
        "children": [{"name": "before"}, {"include": )") +
                                            c.include + R"(}, {"name": "after"}]}]})"});
    // Made inside the loop, so one case's folder is gone and the root restored before the next
    // case writes its files.
    AssetsFolder assets(files);
    log.Clear();
    // Loading still succeeds, as a bad include does not cost the whole scene.
    ASSERT_TRUE(Layouts::LoadScene("Bad"));
    Frames(1);
    const auto logged = Logged();
    ASSERT_FALSE(logged.empty());
    for (auto& part : c.expected) EXPECT_NE(logged[0].find(part), std::string::npos) << logged[0];
    // The rest of the scene is built.
    EXPECT_NE(World::Get().FindPath("Canvas/before"), nullptr);
    // Finding this sibling shows that building went on past the include.
    EXPECT_NE(World::Get().FindPath("Canvas/after"), nullptr);
  }
}

TEST_F(LayoutTest, KeysBesideAnIncludeAreLeftOutWithAWarning) {
  AssetsFolder assets(Files{{"Prefabs/page.json", R"({"name": "page"})"}});
  GameObject* root = Layouts::InstantiateText(
      R"({"name": "root", "children": [{"include": "Prefabs/page", "name": "other"}]})",
      "frame.json");
  ASSERT_NE(root, nullptr);
  // The object keeps the name from its own file. Unlike the keys beside "prefab", the "name"
  // beside an include is not applied.
  EXPECT_NE(root->Find("page"), nullptr);
  const auto logged = Logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("an include takes no other key"), std::string::npos) << logged[0];
  // The position points at the extra key itself, not just at the include.
  EXPECT_NE(logged[0].find("frame.json: /children/0/name"), std::string::npos) << logged[0];
}

}  // namespace
