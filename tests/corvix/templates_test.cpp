/*
 * Exercises the helpers that find, fill, select and destroy objects in a UI tree, the maker that
 * turns one template row into many filled rows, and the pools that hand out and take back objects.
 * The fixture builds a fresh list with one row per test and captures the log, so a test can count
 * the errors a helper reports. Destruction is deferred in the engine, so a test that destroys
 * something runs a frame before it looks at the result. The plain value pool is tested without the
 * engine; the pools of objects and components use the fixture's tree.
 */
#include "corvix/templates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/widgets.h"
#include "support/engine_test.h"
#include "support/log_capture.h"

namespace {

using Engine::Button;
using Engine::GameObject;
using Engine::Image;
using Engine::Text;
namespace Ext = Corvix::Extensions;

// A list holding one row template:
//   list/row [Image] / border [Image] / Label / Name [Text]
//                    / border / Place [Text]
//                    / ok [Button]
class TemplatesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    log.Clear();  // only what the test itself does counts
    list = GameObject::CreateUI("list");
    row = GameObject::CreateUI("row", list);
    row->AddComponent<Image>();
    border = GameObject::CreateUI("border", row);
    border->AddComponent<Image>();
    // Name sits two levels below border while Place sits directly in it, so paths of different
    // depth can be told apart.
    name =
        GameObject::CreateUI("Name", GameObject::CreateUI("Label", border))->AddComponent<Text>();
    place = GameObject::CreateUI("Place", border)->AddComponent<Text>();
    ok = GameObject::CreateUI("ok", row)->AddComponent<Button>();
  }
  std::vector<std::string> ChildNames(const GameObject* parent) const {
    std::vector<std::string> names;
    for (const auto& child : parent->children()) names.push_back(child->name());
    return names;
  }

  // Counts from the Clear in SetUp, so an expected number is the total for the whole test, not the
  // number since the last check.
  int Errors() const { return log.Count(Engine::LogType::Error); }
  TestSupport::LogCapture log;
  GameObject* list = nullptr;
  GameObject* row = nullptr;
  GameObject* border = nullptr;
  Text* name = nullptr;
  Text* place = nullptr;
  Button* ok = nullptr;
};

TEST_F(TemplatesTest, PathToNamesTheWayDownOrNothing) {
  // Sibling of row under the same list, so it shares an ancestor with row but has no path down
  // from it.
  GameObject* outside = GameObject::CreateUI("outside", list);
  struct Case {
    const GameObject* from;
    const GameObject* to;
    std::optional<std::string> path;
  };
  // The starting object's own name is not part of the path: from list the button is "row/ok", from
  // row it would be "ok". A null on either side gives no path instead of failing.
  const std::vector<Case> cases{
      {row, row, ""},
      {row, place->gameObject(), "border/Place"},
      {row, name->gameObject(), "border/Label/Name"},
      {list, ok->gameObject(), "row/ok"},
      {row, outside, std::nullopt},
      {place->gameObject(), row, std::nullopt},  // an ancestor is not below
      {nullptr, row, std::nullopt},
      {row, nullptr, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ext::PathTo(c.from, c.to), c.path) << (c.to ? c.to->name() : "null");
  // Components are accepted in place of objects and stand for the object they sit on.
  EXPECT_EQ(Ext::PathTo(row->GetComponent<Image>(), place), "border/Place");
}

TEST_F(TemplatesTest, FindGivesTheTypedComponentAtAPath) {
  EXPECT_EQ(Ext::Find<Text>(row, "border/Label/Name"), name);
  EXPECT_EQ(Ext::Find<Image>(row, ""), row->GetComponent<Image>());
  EXPECT_EQ(Ext::Find<GameObject>(row, "border"), border);
  EXPECT_EQ(Ext::Find<Engine::RectTransform>(row, "ok"), ok->gameObject()->rectTransform());
  EXPECT_EQ(Ext::Find<Button>(ok, ""), ok);            // starting from a component
  EXPECT_EQ(Ext::Find<Text>(row, "border"), nullptr);  // object without such a component
  EXPECT_EQ(Ext::Find<Text>(row, "border/Nope"), nullptr);
  // The cast gives the bare null a pointer type, which the template needs to deduce its argument.
  EXPECT_EQ(Ext::Find<Text>(static_cast<GameObject*>(nullptr), "x"), nullptr);
}

TEST_F(TemplatesTest, FindInChildrenTakesTheFirstActiveMatchInTreeOrder) {
  // Directly in row, but created after border. The search still gives the Name three levels down
  // first, so the order is depth first: border's whole subtree comes before row's later children.
  Text* second = GameObject::CreateUI("Name", row)->AddComponent<Text>();
  EXPECT_EQ(Ext::FindInChildren<Text>(row, "Name"), name);
  border->SetActive(false);  // hides the first one
  EXPECT_EQ(Ext::FindInChildren<Text>(row, "Name"), second);
  // Only inactive matches are left now, and row itself is still active, so the null comes from the
  // matches being skipped.
  second->gameObject()->SetActive(false);
  EXPECT_EQ(Ext::FindInChildren<Text>(row, "Name"), nullptr);
  EXPECT_EQ(Ext::FindInChildren<Image>(row, "row"), row->GetComponent<Image>());  // t first
}

TEST_F(TemplatesTest, SetTemplateVisitsInactiveObjectsAndEveryMatchingPair) {
  // With border off, Label, Name and Place are all inactive in the hierarchy. The callbacks below
  // run nonetheless, unlike the lookup in FindInChildren.
  border->SetActive(false);
  std::vector<std::string> calls;
  Ext::SetTemplate<Text>(row, {{"Place", [&](Text* t) { calls.push_back("place:" + t->name()); }},
                               {"Name", [&](Text* t) { calls.push_back("name:" + t->name()); }},
                               {"Name", [&](Text*) { calls.push_back("again"); }}});
  // Tree order of the components (Name before Place), pairs in order for each.
  EXPECT_EQ(calls, (std::vector<std::string>{"name:Name", "again", "place:Place"}));

  // SetTemplateALL passes components of every type, so the callback tells them apart itself:
  // GetComponent finds the object's Image, and the comparison holds only when c is that image.
  std::vector<std::string> all;
  Ext::SetTemplateALL(border, {{"border", [&](Engine::Component* c) {
                                  all.push_back(c->GetComponent<Image>() == c ? "image" : "other");
                                }}});
  EXPECT_EQ(all, (std::vector<std::string>{"other", "image"}));  // its rectangle, then its image
}

TEST_F(TemplatesTest, ActiveChildAndSiblingSelectByName) {
  GameObject* a = GameObject::CreateUI("a", list);
  GameObject* b = GameObject::CreateUI("b", list);
  // Selecting one child also switches off the others: row and b go inactive although they are not
  // named.
  Ext::SetActiveChild(list, "a");
  EXPECT_EQ(std::vector<bool>({row->activeSelf(), a->activeSelf(), b->activeSelf()}),
            std::vector<bool>({false, true, false}));
  // The object the call starts from takes part in the selection, so a turns itself off when b is
  // chosen.
  Ext::SetActiveSibling(a, "b");
  EXPECT_EQ(std::vector<bool>({row->activeSelf(), a->activeSelf(), b->activeSelf()}),
            std::vector<bool>({false, false, true}));
  Ext::SetActiveChild(list, "");
  for (const auto& child : list->children()) EXPECT_FALSE(child->activeSelf()) << child->name();
  Ext::SetActiveSibling(list, "x");  // a root has no parent: nothing happens
}

TEST_F(TemplatesTest, DestroyChildrenRemovesThemAtTheEndOfTheFrame) {
  // Label, Name and Place go away together, so the fixture's name and place pointers must not be
  // used after the frame below. Only border's children are affected; border and ok stay under row.
  Ext::DestroyChildren(border);
  Frames(1);
  EXPECT_EQ(border->childCount(), 0u);
  EXPECT_EQ(ChildNames(row), (std::vector<std::string>{"border", "ok"}));
}

TEST_F(TemplatesTest, ComponentsImmediateTakesOnePerDirectChild) {
  // Row's own image must not show up in the result either, and the children ok and plain have no
  // image, which leaves one entry.
  border->AddComponent<Image>();  // a second image on the same child counts once
  GameObject::CreateUI("plain", row);
  const auto images = Ext::GetComponentsImmediate<Image>(row);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0], border->GetComponent<Image>());
  // Border's children are Label and Place. The text on Name is a grandchild and is left out.
  EXPECT_EQ(Ext::GetComponentsImmediate<Text>(border), (std::vector<Text*>{place}));
}

struct Record {
  std::string name;
  int place;
};

TEST_F(TemplatesTest, MakerBuildsFilledActiveRowsInCallOrder) {
  // Placed after the template so that the child order shows where new rows go: behind every
  // existing child, not right behind the template.
  GameObject* footer = GameObject::CreateUI("footer", list);
  std::vector<std::string> clicks;
  // Each pair names a part of the template and a function to fill it. The maker runs the function
  // on the matching part of the new copy, and the row itself may be such a part, as the renaming
  // entry shows.
  auto make = Corvix::TemplateHelper<Record>::Maker(
      row, std::pair{name, [](Text* t, const Record& r) { t->text = r.name; }},
      std::pair{place, [](Text* t, const Record& r) { t->text = std::to_string(r.place); }},
      std::pair{row, [](GameObject* o, const Record& r) { o->SetName("row " + r.name); }},
      std::pair{ok, [&](Button* b, const Record& r) {
                  // The name is copied into the handler because the record lives only as long as
                  // the loop below, while the button is pressed after it.
                  b->onClick += [&clicks, n = r.name] { clicks.push_back(n); };
                }});
  // Building the maker already hides the template, before the first row is made.
  EXPECT_FALSE(row->activeSelf());
  std::vector<GameObject*> rows;
  for (const Record& r : {Record{"Ana", 1}, Record{"Bia", 2}, Record{"Caio", 3}})
    rows.push_back(make(r));

  EXPECT_EQ(ChildNames(list),
            (std::vector<std::string>{"row", "footer", "row Ana", "row Bia", "row Caio"}));
  // Index 0 holds the record with place 1, hence i + 1. The rows are active although their
  // template is not.
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_NE(rows[i], nullptr);
    EXPECT_TRUE(rows[i]->activeInHierarchy());
    EXPECT_EQ(rows[i]->parent(), list);
    EXPECT_EQ(Ext::Find<Text>(rows[i], "border/Place")->text, std::to_string(i + 1));
  }
  EXPECT_EQ(Ext::Find<Text>(rows[1], "border/Label/Name")->text, "Bia");
  // Each copy got its own handler, so pressing the third row's button records that row's name
  // alone.
  Ext::Find<Button>(rows[2], "ok")->Press();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Caio"}));
  EXPECT_FALSE(row->activeSelf());
  EXPECT_EQ(name->text, "");  // the template itself is never filled
  EXPECT_EQ(row->name(), "row");
  (void)footer;
}

TEST_F(TemplatesTest, MakerSkipsEntriesOutsideTheTemplateAndSurvivesALostTemplate) {
  // Outside row, so there is no path from the template to it and a copy can have no counterpart.
  Text* stray = GameObject::CreateUI("stray", list)->AddComponent<Text>();
  int filled = 0;
  auto make = Corvix::TemplateHelper<int>::Maker(
      row, std::pair{stray, [&](Text*, int) { ++filled; }},
      std::pair{place, [&](Text* t, int v) { t->text = std::to_string(v), ++filled; }});
  // The bad entry is reported once, while the maker is built. Making a row adds no error, which is
  // why the total at the end is only 2.
  EXPECT_EQ(Errors(), 1);
  GameObject* first = make(7);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(Ext::Find<Text>(first, "border/Place")->text, "7");

  // The maker outlives its template here. Once the frame has removed the row, a call logs an error
  // and returns null.
  Engine::Destroy(row);
  Frames(1);
  EXPECT_EQ(make(8), nullptr);
  EXPECT_EQ(Errors(), 2);
}

TEST_F(TemplatesTest, MakerOfARootTemplateMakesRootRows) {
  // No parent is given, so the copies have none to be put under and become roots themselves.
  GameObject* lone = GameObject::CreateUI("lone");
  Text* label = lone->AddComponent<Text>();
  // The template given by one of its components.
  auto make = Corvix::TemplateHelper<std::string>::Maker(
      label, std::pair{label, [](Text* t, const std::string& s) { t->text = s; }});
  GameObject* made = make("x");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parent(), nullptr);
  EXPECT_EQ(made->GetComponent<Text>()->text, "x");
  EXPECT_FALSE(lone->activeSelf());
}

// ---- pools ----

TEST(ObjectPool, RecyclesLastInFirstOut) {
  // Every value from the factory is unique, 100, 101 and so on, so a result tells whether it was
  // newly made or came from the pool.
  int made = 0;
  std::vector<std::pair<int, bool>> states;
  Corvix::ObjectPool<int> pool([&] { return 100 + made++; },
                               [&](int v, bool inUse) { states.emplace_back(v, inUse); });
  EXPECT_EQ(pool.Recycle(), 100);  // empty: a new one
  pool.Trash(1);
  pool.Trash(2);
  EXPECT_EQ(pool.Recycle(), 2);
  EXPECT_EQ(pool.Recycle(), 1);
  // The callback gets true when a value is handed out, also for a new one, and false when it is
  // given back.
  EXPECT_EQ(states, (std::vector<std::pair<int, bool>>{
                        {100, true}, {1, false}, {2, false}, {2, true}, {1, true}}));
  // Makes 101, 102 and 103. The last one is handed out first, and after Clear has dropped the
  // other two the factory goes on with 104.
  pool.FillPool(3);
  EXPECT_EQ(pool.pool.size(), 3u);
  EXPECT_EQ(pool.Recycle(), 103);
  pool.Clear();
  EXPECT_TRUE(pool.pool.empty());
  EXPECT_EQ(pool.Recycle(), 104);
}

TEST(ObjectPool, WithoutFactoryGivesTheEmptyValue) {
  Corvix::ObjectPool<std::string> pool;
  EXPECT_EQ(pool.Recycle(), "");
  // There is nothing to make values with, so filling leaves the pool as it was. Values given back
  // are still kept and reused.
  pool.FillPool(2);
  EXPECT_TRUE(pool.pool.empty());
  pool.Trash("kept");
  EXPECT_EQ(pool.Recycle(), "kept");
}

TEST_F(TemplatesTest, PrefabPoolClonesUnderItsParentAndSwitchesActivity) {
  // The template is a component deep inside row, but the copies go under list, the parent given
  // here.
  Corvix::PrefabPool<Text> pool(place, list);
  Text* a = pool.Recycle();
  Text* b = pool.Recycle();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, place);
  EXPECT_EQ(a->gameObject()->parent(), list);
  // Given back in the order a, b, so b is on top and comes out next, switched on again.
  pool.Trash(a);
  pool.Trash(b);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  Text* again = pool.Recycle();
  EXPECT_EQ(again, b);
  EXPECT_TRUE(b->gameObject()->activeSelf());

  pool.Clear();  // destroys the idle clone a
  Frames(1);
  EXPECT_TRUE(pool.pool.empty());
  // The remaining "Place" is b, which was in use when the pool was cleared: Clear destroys only
  // what lies idle in the pool.
  EXPECT_EQ(ChildNames(list), (std::vector<std::string>{"row", "Place"}));
}

TEST_F(TemplatesTest, PrefabPoolOfObjectsSkipsIdleObjectsDestroyedMeanwhile) {
  Corvix::PrefabPool pool(border);  // display objects, cloned at the root
  GameObject* a = pool.Recycle();
  GameObject* b = pool.Recycle();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(a->Find("Place")->name(), "Place");
  pool.Trash(a);
  pool.Trash(b);
  // b was given back last and would be next. Being destroyed, it is passed over and a comes out,
  // which empties the pool, so the call after that makes a new copy.
  Engine::Destroy(b);
  Frames(1);
  EXPECT_EQ(pool.Recycle(), a);
  GameObject* fresh = pool.Recycle();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, a);
}

TEST_F(TemplatesTest, PrefabPoolWithALostTemplateGivesNothing) {
  Corvix::PrefabPool<Button> pool(ok);
  Engine::Destroy(ok->gameObject());
  Frames(1);
  // The pool was empty, so a copy of the destroyed button is needed: the call logs one error and
  // returns null.
  EXPECT_EQ(pool.Recycle(), nullptr);
  EXPECT_EQ(Errors(), 1);
}

TEST_F(TemplatesTest, ComponentPoolMakesNamedObjectsWithOneComponent) {
  Corvix::ComponentPool<Text> rooted;
  Text* t = rooted.Recycle();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name(), "pool object");
  EXPECT_EQ(t->gameObject()->parent(), nullptr);

  Corvix::ComponentPool<Image> named("icon", list);
  Image* icon = named.Recycle();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->name(), "icon");
  EXPECT_EQ(icon->gameObject()->parent(), list);
  EXPECT_NE(icon->gameObject()->rectTransform(), nullptr);  // laid out like its parent
  EXPECT_EQ(icon->gameObject()->GetComponents<Image>().size(), 1u);
  named.Trash(icon);
  EXPECT_FALSE(icon->gameObject()->activeSelf());
  // Here Clear differs from PrefabPool's: the icon stays under list. Find gives it although Trash
  // has made it inactive.
  named.Clear();  // forgets without destroying
  Frames(1);
  EXPECT_EQ(list->Find("icon"), icon->gameObject());

  // A parent can also be given alone, without a name for the objects.
  Corvix::ComponentPool<Text> underList(list);
  EXPECT_EQ(underList.Recycle()->gameObject()->parent(), list);
}

}  // namespace
