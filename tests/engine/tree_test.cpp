/*
 * Exercises the object tree: parenting and paths, component lifecycle, deferred destruction,
 * cloning, scene changes, dead references and rectangle layout. Small components defined here
 * write to one global journal, and tests compare its entries to prove which calls ran and in what
 * order. Frames(n) from the base fixture drives the world; Start, updates and the end of a
 * deferred Destroy happen there, while Awake and OnEnable run as soon as a component joins an
 * active object. World, Logger and Screen are process-wide, so tests that change the scene builder
 * or screen size restore them.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

using namespace Engine;

namespace {

// Records every lifecycle call into a shared journal.
std::vector<std::string> journal;

// Writes "tag:Call" for each lifecycle call, so one journal shows the order across several
// objects. Arguments given to AddComponent reach the constructor, which is how tests tell
// recorders apart.
class Recorder : public Behaviour<Recorder> {
 public:
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  std::string tag;
  void Awake() override { journal.push_back(tag + ":Awake"); }
  void OnEnable() override { journal.push_back(tag + ":OnEnable"); }
  void Start() override { journal.push_back(tag + ":Start"); }
  void Update() override { journal.push_back(tag + ":Update"); }
  void LateUpdate() override { journal.push_back(tag + ":LateUpdate"); }
  void OnDisable() override { journal.push_back(tag + ":OnDisable"); }
  void OnDestroy() override { journal.push_back(tag + ":OnDestroy"); }
};

// Clone subject: one reference to an object, one to a component and a plain number, which cloning
// has to treat differently.
class Pointer : public Behaviour<Pointer> {
 public:
  Ref<GameObject> target;
  Ref<Recorder> recorder;
  int value = 0;
};

// Registered by one test only, after it has been cloned unregistered.
class LatePointer : public Behaviour<LatePointer> {
 public:
  Ref<GameObject> target;
};

class TreeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The journal outlives each test, so it is emptied after the base setup to start from nothing.
    journal.clear();
  }
};

TEST_F(TreeTest, ChildrenKeepOrderAndPathsFindDescendants) {
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a", root);
  GameObject* b = GameObject::Create("b", root);
  // The inner Create runs first, giving root/a/Label/Name.
  GameObject* deep = GameObject::Create("Name", GameObject::Create("Label", a));
  EXPECT_EQ(root->childCount(), 2u);
  EXPECT_EQ(root->child(0), a);
  EXPECT_EQ(root->Find("a/Label/Name"), deep);
  // An empty path names the object it is searched from.
  EXPECT_EQ(root->Find(""), root);
  EXPECT_EQ(root->Find("a/missing"), nullptr);
  EXPECT_EQ(deep->Path(), "root/a/Label/Name");
  EXPECT_EQ(World::Get().FindPath("root/a/Label/Name"), deep);
  // Moving b to the front shifts a from index 0 to 1.
  b->SetSiblingIndex(0);
  EXPECT_EQ(root->child(0), b);
  EXPECT_EQ(a->SiblingIndex(), 1);
  // Re-parenting keeps the object and refuses cycles.
  deep->SetParent(b);
  EXPECT_EQ(root->Find("b/Name"), deep);
  // deep is now under b, which is under root, so this would close a loop; the call leaves root
  // without a parent.
  root->SetParent(deep);
  EXPECT_EQ(root->parent(), nullptr);
}

TEST_F(TreeTest, ActiveFlagPropagatesThroughTheHierarchy) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", root);
  child->AddComponent<Recorder>("c");
  root->SetActive(false);
  // The child's own flag is untouched; what changes is the combined state, which also depends on
  // its ancestors.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  root->SetActive(true);
  EXPECT_TRUE(child->activeInHierarchy());
  // Awake runs once, on adding. Switching the parent off and on repeats just OnDisable and
  // OnEnable, and Start is absent because no frame has run.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"c:Awake", "c:OnEnable", "c:OnDisable", "c:OnEnable"}));
}

TEST_F(TreeTest, LifecycleRunsInOrderAcrossFrames) {
  GameObject* o = GameObject::Create("o");
  auto* r = o->AddComponent<Recorder>();
  EXPECT_EQ(journal, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
  // The first frame gives Start, Update and LateUpdate; the second gives the two updates without
  // Start.
  Frames(2);
  r->SetEnabled(false);
  Frames(1);  // disabled: no update
  Destroy(o);
  // The recorder was disabled already, so Destroy adds no second OnDisable, and OnDestroy waits
  // for the end of the frame.
  EXPECT_EQ(journal.back(), "r:OnDisable");
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:Start", "r:Update",
                                               "r:LateUpdate", "r:Update", "r:LateUpdate",
                                               "r:OnDisable", "r:OnDestroy"}));
}

TEST_F(TreeTest, ComponentOnInactiveObjectWakesOnFirstActivation) {
  GameObject* o = GameObject::Create("o");
  o->SetActive(false);
  o->AddComponent<Recorder>();
  // On an inactive object even Awake is held back, so a whole frame leaves the journal empty.
  Frames(1);
  EXPECT_TRUE(journal.empty());
  o->SetActive(true);
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:Start", "r:Update",
                                               "r:LateUpdate"}));
}

TEST_F(TreeTest, DestroyIsDeferredAndHandlesReadNullAfterwards) {
  GameObject* o = GameObject::Create("o");
  GameObject* child = GameObject::Create("child", o);
  Ref<GameObject> handle(o), child_handle(child);
  Ref<Recorder> component(child->AddComponent<Recorder>());
  // Destroying the parent takes the child and its components along, which is why all three handles
  // read null after the frame.
  Destroy(o);
  EXPECT_TRUE(handle);  // still there until the end of the frame
  EXPECT_TRUE(o->PendingDestroy());
  Frames(1);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(child_handle);
  EXPECT_FALSE(component);
  EXPECT_EQ(World::Get().ActiveScene().roots().size(), 0u);
  // Transforms count as components too, so zero means that they went with their objects.
  EXPECT_EQ(World::Get().ComponentCount(), 0u);
}

TEST_F(TreeTest, DestroyingOneComponentLeavesTheObject) {
  GameObject* o = GameObject::Create("o");
  Ref<Recorder> r(o->AddComponent<Recorder>());
  Destroy(r.get());
  Destroy(&o->transform());  // refused: an object keeps its transform
  Frames(1);
  EXPECT_FALSE(r);
  // The one component left is the transform.
  EXPECT_EQ(o->components().size(), 1u);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
}

TEST_F(TreeTest, CloneCopiesSubtreeComponentsAndRemapsInnerReferences) {
  // Registered fields tell cloning which members hold references, so that it can point them at the
  // copies.
  Registry::Type<Pointer>("TestPointer")
      .Field("target", &Pointer::target)
      .Field("recorder", &Pointer::recorder)
      .Field("value", &Pointer::value);
  GameObject* outside = GameObject::Create("outside");
  GameObject* row = GameObject::Create("row");
  GameObject* label = GameObject::Create("label", row);
  auto* rec = label->AddComponent<Recorder>();
  rec->tag = "orig";
  label->SetActive(false);
  auto* p = row->AddComponent<Pointer>();
  p->target = label;
  p->recorder = rec;
  p->value = 7;
  // A second template whose target lies outside its own subtree, for the opposite case.
  auto* q = GameObject::Create("other")->AddComponent<Pointer>();
  q->target = outside;

  GameObject* copy = Instantiate(*row, outside);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), outside);
  GameObject* copy_label = copy->Find("label");
  ASSERT_NE(copy_label, nullptr);
  EXPECT_NE(copy_label, label);
  EXPECT_FALSE(copy_label->activeSelf());
  auto* cp = copy->GetComponent<Pointer>();
  EXPECT_EQ(cp->value, 7);
  EXPECT_EQ(cp->target.get(), copy_label);  // inside: remapped
  EXPECT_EQ(cp->recorder.get(), copy_label->GetComponent<Recorder>());
  // No Field call here names tag, yet it arrives: ordinary members are copied with the component,
  // and registration matters for remapping references.
  EXPECT_EQ(copy_label->GetComponent<Recorder>()->tag, "orig");
  GameObject* copy_other = Instantiate(*q->gameObject());
  EXPECT_EQ(copy_other->GetComponent<Pointer>()->target.get(), outside);  // outside: kept
}

// Many rows, each pointing at its own child: every reference must land on the copy of its own
// row (the lookup of originals to copies is searched, not walked), and the order of children
// and components is the template's.
TEST_F(TreeTest, CloneOfWideTreeRemapsEachReferenceToItsOwnCopy) {
  // Registered here as well, so this test also works when run alone. The value field is left out,
  // and the loop below still expects it to be copied.
  Registry::Type<Pointer>("TestPointer")
      .Field("target", &Pointer::target)
      .Field("recorder", &Pointer::recorder);
  GameObject* list = GameObject::Create("list");
  constexpr int kRows = 60;
  for (int i = 0; i < kRows; ++i) {
    GameObject* row = GameObject::Create("row" + std::to_string(i), list);
    auto* rec = GameObject::Create("label", row)->AddComponent<Recorder>("r" + std::to_string(i));
    auto* p = row->AddComponent<Pointer>();
    p->target = rec->gameObject();
    p->recorder = rec;
    p->value = i;
  }
  GameObject* copy = Instantiate(*list);
  ASSERT_EQ(copy->childCount(), size_t(kRows));
  for (int i = 0; i < kRows; ++i) {
    GameObject* row = copy->child(size_t(i));
    ASSERT_EQ(row->name(), "row" + std::to_string(i));
    // Two components: the transform, which has to come first, and the Pointer.
    ASSERT_EQ(row->components().size(), 2u);
    EXPECT_EQ(&row->transform(), row->components()[0].get());
    auto* p = row->GetComponent<Pointer>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, i);
    // A lookup that mixed up rows would still yield some label, so each row is compared with its
    // own child.
    EXPECT_EQ(p->target.get(), row->Find("label"));
    EXPECT_EQ(p->recorder.get(), row->Find("label")->GetComponent<Recorder>());
    EXPECT_EQ(p->recorder->tag, "r" + std::to_string(i));
  }
}

// A type's registration is looked up once per type and kept: one registered after a clone that
// met it unregistered must still have its references remapped from then on.
TEST_F(TreeTest, TypeRegisteredAfterAnUnregisteredCloneIsRemapped) {
  GameObject* row = GameObject::Create("row");
  GameObject* label = GameObject::Create("label", row);
  row->AddComponent<LatePointer>()->target = label;
  // This clone meets the type while it is unregistered; its target still names the template's
  // label.
  GameObject* before = Instantiate(*row);
  EXPECT_EQ(before->GetComponent<LatePointer>()->target.get(), label);  // no fields known yet
  Registry::Type<LatePointer>("TestLatePointer").Field("target", &LatePointer::target);
  // Fails if the earlier miss was remembered as final, since the target would again be the
  // template's label.
  GameObject* after = Instantiate(*row);
  EXPECT_EQ(after->GetComponent<LatePointer>()->target.get(), after->Find("label"));
}

TEST_F(TreeTest, SceneChangeKeepsOnlySurvivingObjects) {
  // Stands in for the game's scene construction: the object it creates proves that it was called
  // with the requested name.
  World::Get().sceneBuilder = [](const std::string& name) {
    GameObject::Create("built-" + name);
    return true;
  };
  Ref<GameObject> keeper(GameObject::Create("keeper"));
  Ref<GameObject> local(GameObject::Create("local"));
  keeper->AddComponent<Recorder>("k");
  // Without this mark the keeper would go with the old scene, as local does.
  DontDestroyOnLoad(keeper.get());
  std::string loaded;
  World::Get().sceneLoaded += [&](Scene& s) { loaded = s.Name(); };
  World::Get().LoadScene("Next");
  EXPECT_TRUE(local);  // deferred to the end of the frame
  Frames(1);
  EXPECT_FALSE(local);
  EXPECT_TRUE(keeper);
  EXPECT_EQ(loaded, "Next");
  EXPECT_EQ(World::Get().ActiveScene().Name(), "Next");
  EXPECT_NE(World::Get().FindPath("built-Next"), nullptr);
  EXPECT_EQ(World::Get().FindPath("keeper"), keeper.get());
  // The world outlives this test, so the builder is removed before another test can load a scene
  // through it.
  World::Get().sceneBuilder = nullptr;
}

class Thrower : public Behaviour<Thrower> {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

// Adds a component and a child to its own object while it wakes.
class Grower : public Behaviour<Grower> {
 public:
  // Runs on the original and again on its clone, which already carries copies of what the first
  // run added.
  void Awake() override {
    gameObject()->AddComponent<Recorder>("added");
    GameObject::Create("grown", gameObject());
  }
};

TEST_F(TreeTest, WhatAnAwakeAddsDuringAdoptionIsRegisteredOnce) {
  GameObject* original = GameObject::Create("original");
  original->AddComponent<Grower>();
  // The original accounts for four at this point: its transform, the grower, the added recorder
  // and the grown child's transform.
  size_t before = World::Get().ComponentCount();
  GameObject* copy = Instantiate(*original);
  // Cloned: transform, grower, recorder, the grown child's transform; then the copy's own
  // Awake adds one more recorder and one more grown child (with its transform).
  EXPECT_EQ(World::Get().ComponentCount(), before + 6);
  // One child was cloned and one was grown by the copy's own Awake.
  EXPECT_EQ(copy->childCount(), 2u);
  Frames(1);
  Destroy(copy);
  Frames(2);  // a component left in the list twice would be updated after its destruction
  // All six components of the copy are gone, and the original's four remain.
  EXPECT_EQ(World::Get().ComponentCount(), before);
}

TEST_F(TreeTest, ThrowingUpdateIsLoggedAndOthersStillRun) {
  TestSupport::LogCapture log;
  // Created ahead of the good object, so that the exception has a later update to spoil.
  GameObject::Create("bad")->AddComponent<Thrower>();
  GameObject::Create("good")->AddComponent<Recorder>();
  Frames(1);
  log.Stop();
  const auto& logged = log.entries();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged[0].type, LogType::Exception);
  // The text of the exception becomes the log message.
  EXPECT_EQ(logged[0].message, "boom");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "r:Update"), journal.end());
}

// Collects what is logged while it lives.
struct LogCapture {
  std::vector<LogEntry> entries;
  // Declared after entries, so the list exists before the first callback can arrive. The callback
  // holds this object's address, so a capture must stay where it was created.
  int id = Logger::Subscribe([this](const LogEntry& e) { entries.push_back(e); });
  // The body runs before entries is destroyed, so no callback can reach a dead list.
  ~LogCapture() { Logger::Unsubscribe(id); }
};

TEST_F(TreeTest, ChildOutOfRangeIsNullAndLogged) {
  GameObject* root = GameObject::Create("root");
  GameObject::Create("a", root);
  GameObject* last = GameObject::Create("b", root);
  EXPECT_EQ(root->child(1), last);
  // With two children, 2 is the first index past the end. SIZE_MAX is there because adding one to
  // it wraps to 0, which would slip through a check written as index + 1.
  for (size_t bad : {size_t(2), size_t(1000), SIZE_MAX}) {
    // A new capture each round makes the count of one apply to that index alone.
    LogCapture log;
    EXPECT_EQ(root->child(bad), nullptr) << bad;
    ASSERT_EQ(log.entries.size(), 1u) << bad;
    EXPECT_EQ(log.entries[0].type, LogType::Error);
    EXPECT_EQ(log.entries[0].context, "root");
    EXPECT_NE(log.entries[0].message.find("child " + std::to_string(bad)), std::string::npos);
  }
  EXPECT_EQ(last->child(0), nullptr) << "an object with no children";
}

// Uses its reference every frame without looking: once the target is gone, the frame loop
// reports it instead of crashing.
class Reader : public Behaviour<Reader> {
 public:
  Ref<Recorder> source;
  // With a dead or unset source the arrow throws before push_back runs, so nothing is journalled.
  void Update() override { journal.push_back("read:" + source->tag); }
};

TEST_F(TreeTest, UsingADeadOrUnsetReferenceIsLoggedAndTheFrameGoesOn) {
  GameObject* holder = GameObject::Create("holder");
  auto* source = holder->AddComponent<Recorder>("src");
  // The reader is created before the unset one, and the log entries below are expected in that
  // order.
  GameObject::Create("reader")->AddComponent<Reader>()->source = source;
  GameObject::Create("unset")->AddComponent<Reader>();
  GameObject::Create("good")->AddComponent<Recorder>("good");
  Ref<Recorder> dead(source);
  // Takes effect at once, unlike Destroy, so the handle is already null on the next line.
  DestroyImmediate(holder);
  ASSERT_FALSE(dead);
  EXPECT_EQ(dead.get(), nullptr);
  // get() answers null for a dead target, while * and -> throw; callers that may outlive the
  // target should test the handle first.
  EXPECT_THROW((void)*dead, MissingReference);
  EXPECT_THROW((void)dead->tag, MissingReference);

  // Drops the entries from setup and destruction, so that "good:Update" can come just from the
  // frame below.
  journal.clear();
  LogCapture log;
  Frames(1);
  // One entry from the reader whose source died and one from the reader that had none; the good
  // object logs nothing.
  ASSERT_EQ(log.entries.size(), 2u);
  for (const LogEntry& e : log.entries) EXPECT_EQ(e.type, LogType::Exception);
  EXPECT_EQ(log.entries[0].message,
            "the (anonymous namespace)::Recorder of this reference has been destroyed");
  EXPECT_NE(log.entries[0].context.find("reader"), std::string::npos);
  EXPECT_EQ(log.entries[1].message,
            "this reference to a (anonymous namespace)::Recorder was never set");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "good:Update"), journal.end());
}

TEST_F(TreeTest, RectTransformLaysOutInParentRectangle) {
  Screen::width = 640;
  Screen::height = 1380;
  GameObject* canvas = GameObject::CreateUI("canvas");
  auto* root_rect = canvas->rectTransform();
  root_rect->anchorMin = {0, 0};
  root_rect->anchorMax = {1, 1};
  root_rect->sizeDelta = {0, 0};
  // Anchors at 0 and 1 stretch the canvas over the whole screen, and a zero sizeDelta adds nothing
  // to that.
  EXPECT_EQ(root_rect->WorldRect(), (Rect{0, 0, 640, 1380}));
  GameObject* bar = GameObject::CreateUI("bar", canvas);
  auto* r = bar->rectTransform();
  r->anchorMin = {0, 1};  // stretched along the top edge, 100 high
  r->anchorMax = {1, 1};
  r->pivot = {0.5f, 1};
  r->sizeDelta = {-20, 100};
  r->anchoredPosition = {0, -10};
  // Width is 640 - 20 = 620, centred by the 0.5 pivot, so x is 10. The top sits 10 below 1380, at
  // 1370, and 100 of height puts the lower edge at 1270.
  EXPECT_EQ(r->WorldRect(), (Rect{10, 1270, 620, 100}));
  // Screen y counts down from the top: 1380 - 1270 - 100 = 10.
  EXPECT_EQ(r->ScreenRect(), (Rect{10, 10, 620, 100}));
  Screen::width = 320;  // half the reference size: the canvas keeps its units
  Screen::height = 690;
  // At 320 by 690 the scale is 0.5, so 10, 10, 620, 100 become 5, 5, 310, 50.
  EXPECT_EQ(r->ScreenRect(), (Rect{5, 5, 310, 50}));
  // Screen size is global, so it is put back for the tests that follow.
  Screen::width = 640;
  Screen::height = 1380;
}

TEST_F(TreeTest, TransformPositionFollowsParents) {
  GameObject* parent = GameObject::Create("p");
  parent->transform().localPosition = {10, 0};
  parent->transform().localScale = {2, 2, 1};
  GameObject* child = GameObject::Create("c", parent);
  child->transform().localPosition = {1, 1};
  // The parent's scale applies before its offset: 10 + 2 * 1 = 12 and 0 + 2 * 1 = 2.
  EXPECT_EQ(child->transform().position(), (Vector3{12, 2, 0}));
  child->transform().SetPosition({20, 4});
  // Setting a world position undoes the parent: (20 - 10) / 2 = 5 and (4 - 0) / 2 = 2.
  EXPECT_EQ(child->transform().localPosition, (Vector3{5, 2, 0}));
}

}  // namespace
