/*
 * Checks the slot type and two inventories built on it: a bag that appends slots as needed under a
 * weight limit, and a row of slots with a stack size. Add and Remove return the amount they could
 * not handle, so 0 means that everything fitted or was taken. Recorder listens to an inventory's
 * update event and keeps what it reports, so where a test creates it decides which changes it
 * sees.
 */
#include "corvix/inventory.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace Corvix::Inventory;

// Records every reported change of an inventory.
template <class Titem>
struct Recorder {
  // The handler holds this recorder's address and is not unsubscribed: do not copy or move a
  // recorder, and change the inventory no more once it is gone.
  explicit Recorder(IInventory<Titem>& inventory) {
    inventory.OnUpdate +=
        [this](const typename Slot<Titem>::ChangeInfo& c) { changes.push_back(c); };
  }
  std::vector<typename Slot<Titem>::ChangeInfo> changes;
};

TEST(Slot, CountAndFavoriteResetTheItemOfAnEmptySlot) {
  Slot<int> slot(7, 0, false);  // the constructor stores values as given
  EXPECT_EQ(slot.Item, 7);
  // The count was 0 already, yet setting it again still clears the item, so the setter must not
  // return early on an equal value.
  slot.Count(0);
  EXPECT_EQ(slot.Item, 0);
  EXPECT_TRUE(slot.Empty());

  Slot<int> reserved(7, 3, false);
  reserved.Favorite(true);
  reserved.Count(0);
  EXPECT_EQ(reserved.Item, 7);  // a favourite keeps its item
  EXPECT_FALSE(reserved.Empty());
  reserved.Favorite(false);
  EXPECT_EQ(reserved.Item, 0);
}

TEST(Slot, TruthTestAndComparisons) {
  Slot<std::string> none;
  Slot<std::string> sword("sword", 1, false);
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_TRUE(static_cast<bool>(sword));
  EXPECT_TRUE(sword == std::string("sword"));
  EXPECT_TRUE(none == std::string());
  EXPECT_TRUE(sword != std::string());
  EXPECT_NE(sword, Slot<std::string>("sword", 2, false));
  EXPECT_NE(sword, Slot<std::string>("sword", 1, true));
  EXPECT_EQ(sword, Slot<std::string>("sword", 1, false));
  const std::unordered_set<Slot<std::string>> set{sword, Slot<std::string>("sword", 1, false),
                                                  Slot<std::string>("sword", 1, true), none};
  // Four slots go in and the repeated sword is dropped. The favourite one stays apart, so the
  // favourite flag takes part in equality.
  EXPECT_EQ(set.size(), 3u);
}

TEST(BagInventory, AddUseAndRemove) {
  BagInventory<int> bag(FLT_MAX, nullptr);
  EXPECT_EQ(bag.Add(1, 2), 0);
  EXPECT_EQ(bag.Count(1), 2);
  EXPECT_TRUE(bag.Use(1, 1));
  EXPECT_EQ(bag.Count(1), 1);
  // Asking for more than the bag holds is refused whole; the one item left is not used up.
  EXPECT_FALSE(bag.Use(1, 5));
  EXPECT_EQ(bag.Count(1), 1);
  EXPECT_EQ(bag.Add(1, -1), 0);  // a negative add removes
  EXPECT_EQ(bag.Count(1), 0);
}

TEST(BagInventory, RemovingAnUnknownItemReportsNothing) {
  BagInventory<int> bag(FLT_MAX, nullptr);
  bag.Add(2, 1);
  Recorder<int> recorder(bag);
  // Nothing of item 5 is there, so all 3 come back. Item 2 has one of the 4 asked for, so 3 come
  // back and the reported change is -1, the amount really removed.
  EXPECT_EQ(bag.Remove(5, 3), 3);
  EXPECT_EQ(bag.Remove(2, 4), 3);
  ASSERT_EQ(recorder.changes.size(), 1u);
  EXPECT_EQ(recorder.changes[0].change, -1);
  EXPECT_TRUE(recorder.changes[0].isEmpty);
}

TEST(BagInventory, EmptiedSlotStaysAndANewOneIsAppended) {
  BagInventory<int> bag(FLT_MAX, nullptr);
  bag.Add(1, 1);
  bag.Add(2, 1);
  bag.Remove(1, 1);
  EXPECT_FALSE(bag.Contains(1));
  // The emptied slot falls back to the default item, which is 0 for int, so the bag now "contains"
  // 0.
  EXPECT_TRUE(bag.Contains(0));
  EXPECT_EQ(bag.Length(), 2);
  bag.Add(1, 4);
  EXPECT_EQ(bag.Length(), 3);
  EXPECT_EQ(bag[2], Slot<int>(1, 4, false));
  EXPECT_EQ(bag[0], Slot<int>(0, 0, false));
}

TEST(BagInventory, WeightLimitTakesOnlyWholeItemsThatFit) {
  struct Case {
    float limit, current, weight;
    int count, added;
  };
  // With limit 10 and weight 3, three items weigh 9 and a fourth would make 12. At a current
  // weight of 9 or 12 none fits. Weight 0 must not divide: all 50 go in. FLT_MAX / 1e-30 exceeds
  // what a float can hold, and still all 9 are taken. A negative weight takes nothing.
  const std::vector<Case> cases{
      {10, 0, 3, 5, 3},   {10, 0, 3, 2, 2},           {10, 9, 3, 5, 0},  {10, 12, 3, 5, 0},
      {10, 0, 0, 50, 50}, {FLT_MAX, 0, 1e-30f, 9, 9}, {10, 0, -1, 5, 0},
  };
  for (const auto& c : cases) {
    BagInventory<int> bag(c.limit, [&](const int&) { return c.weight; });
    bag.currentWeight = c.current;
    EXPECT_EQ(bag.Add(4, c.count), c.count - c.added) << c.limit << " " << c.weight;
    EXPECT_EQ(bag.Count(4), c.added);
    EXPECT_FLOAT_EQ(bag.currentWeight, c.current);  // the bag never changes it
  }
}

TEST(SlotInventory, StacksFillInIndexOrder) {
  SlotInventory<int> inv(3, [](const int&) { return 5; });
  EXPECT_EQ(inv.Add(9, 12), 0);
  EXPECT_EQ(inv[0].Count(), 5);
  EXPECT_EQ(inv[1].Count(), 5);
  EXPECT_EQ(inv[2].Count(), 2);
  Recorder<int> recorder(inv);
  // Only the third stack has room, 5 - 2 = 3, so 2 of the 5 come back.
  EXPECT_EQ(inv.Add(9, 5), 2);
  EXPECT_EQ(inv[2].Count(), 5);
  // Full stacks report a change of 0 too; no free slot remains.
  ASSERT_EQ(recorder.changes.size(), 3u);
  EXPECT_EQ(recorder.changes[0].change, 0);
  EXPECT_EQ(recorder.changes[2].change, 3);
  EXPECT_FALSE(recorder.changes[2].isNew);
  EXPECT_EQ(inv.Count(9), 15);
  EXPECT_EQ(inv.FreeIndexes(), std::vector<int>{});
}

TEST(SlotInventory, RemoveEmptiesSlotsWhichBecomeFree) {
  SlotInventory<int> inv(4, [](const int&) { return 5; });
  inv.Add(9, 7);
  inv.Add(3, 1);
  // Item 9 lies as 5 and 2 in slots 0 and 1. Removal goes in index order: 5 from slot 0, then 1
  // from slot 1, which keeps 1. Slot 2 holds item 3, so slots 0 and 3 are free.
  EXPECT_EQ(inv.Remove(9, 6), 0);
  EXPECT_EQ(inv.IndexesWith(9), std::vector<int>{1});
  EXPECT_EQ(inv[1].Count(), 1);
  EXPECT_EQ(inv.FreeIndexes(), (std::vector<int>{0, 3}));
  EXPECT_EQ(inv.Remove(9, 4), 3);
  EXPECT_FALSE(inv.Contains(9));
  EXPECT_EQ(inv.SlotsWith(3).size(), 1u);
  EXPECT_EQ(inv.FreeSlots().size(), 3u);
}

TEST(SlotInventory, OverfullLoadedStackIsNotShrunkByAdd) {
  SlotInventory<int> inv(2, [](const int&) { return 5; });
  // Load does not apply the stack size. The room in slot 0 is then 5 - 8 = -3, which must count as
  // none, or Add would take items out of it.
  inv.Load({Slot<int>(9, 8, false), Slot<int>()}, false);
  EXPECT_EQ(inv.Add(9, 3), 0);
  EXPECT_EQ(inv[0].Count(), 8);
  EXPECT_EQ(inv[1].Count(), 3);
  EXPECT_EQ(inv.Count(9), 11);
}

TEST(SlotInventory, WithoutStackSizeOneSlotHoldsEverything) {
  SlotInventory<int> inv(2, nullptr);
  EXPECT_EQ(inv.Add(1, INT_MAX), 0);
  EXPECT_EQ(inv.Add(1, 10), 0);
  EXPECT_EQ(inv[0].Count(), INT_MAX);
  EXPECT_EQ(inv[1].Count(), 10);
  EXPECT_EQ(inv.Count(1), INT_MAX);   // the sum saturates
  // INT_MIN has no positive int counterpart, so negating it would overflow. The capped removal
  // empties slot 0 and leaves the 10 in slot 1.
  EXPECT_EQ(inv.Add(1, INT_MIN), 0);  // removes INT_MAX, the most a count can say
  EXPECT_EQ(inv.Count(1), 10);
}

TEST(Inventories, FavoriteKeepsOrClearsTheItemOfAnEmptiedSlot) {
  SlotInventory<int> inv(2, nullptr);
  inv.Add(4, 1);
  inv.Favorite(0, true);
  inv.Remove(4, 1);
  EXPECT_EQ(inv[0].Item, 4);
  // The favourite slot 0 holds nothing but is still reserved for item 4, so it is not offered as
  // free.
  EXPECT_EQ(inv.FreeIndexes(), std::vector<int>{1});
  Recorder<int> recorder(inv);
  inv.Favorite(0, false);
  EXPECT_EQ(inv[0].Item, 0);
  ASSERT_EQ(recorder.changes.size(), 1u);
  // The count stays 0 while the item is cleared, so a change of 0 can still carry news.
  EXPECT_EQ(recorder.changes[0].change, 0);
  EXPECT_TRUE(recorder.changes[0].isEmpty);
  inv.Favorite(5, true);  // out of range: logged, nothing reported
  EXPECT_EQ(recorder.changes.size(), 1u);
}

TEST(Inventories, IsNewOnlyForAWholeStackFromOneChange) {
  BagInventory<int> bag(FLT_MAX, nullptr);
  Recorder<int> recorder(bag);
  bag.Add(1, 3);
  bag.Add(1, 2);
  ASSERT_EQ(recorder.changes.size(), 2u);
  // The first change of 3 equals the slot's whole count; the second adds 2 to reach 5 in the same
  // slot, so it is not new.
  EXPECT_TRUE(recorder.changes[0].isNew);
  EXPECT_FALSE(recorder.changes[1].isNew);
  EXPECT_EQ(recorder.changes[1].slot.Count(), 5);
  EXPECT_EQ(recorder.changes[1].index, 0);
}

TEST(Inventories, LoadReportsEverySlotOnlyWhenAsked) {
  BagInventory<int> bag(FLT_MAX, nullptr);
  Recorder<int> recorder(bag);
  const std::vector<Slot<int>> slots{Slot<int>(1, 2, false), Slot<int>(5, 0, true)};
  bag.Load(slots, false);
  EXPECT_TRUE(recorder.changes.empty());
  bag.Load(slots, true);
  ASSERT_EQ(recorder.changes.size(), 2u);
  EXPECT_EQ(recorder.changes[0].change, 2);
  EXPECT_EQ(recorder.changes[1].change, 0);
  // Change and count are both 0 here, so equality alone does not make a slot new.
  EXPECT_FALSE(recorder.changes[1].isNew);
  std::vector<int> items;
  for (const auto& slot : bag) items.push_back(slot.Item);
  // Two items, not four: the second load replaced the slots of the first.
  EXPECT_EQ(items, (std::vector<int>{1, 5}));
}

TEST(Inventories, HandlersCanBeRemovedAndIndexOutOfRangeReadsEmpty) {
  Engine::Logger::SetEcho(false);
  BagInventory<int> bag(FLT_MAX, nullptr);
  int calls = 0;
  // Subscribing returns the id that unsubscribing needs; keep it if the handler must be removed.
  const int id = bag.OnUpdate += [&](const Slot<int>::ChangeInfo&) { ++calls; };
  bag.Add(1, 1);
  bag.OnUpdate -= id;
  bag.Add(1, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bag[7], Slot<int>());
  EXPECT_EQ(bag[-1], Slot<int>());
}

TEST(Inventories, SortLeavesTheOrder) {
  SlotInventory<int> inv(3, [](const int&) { return 1; });
  inv.Add(3, 1);
  inv.Add(1, 1);
  inv.Sort([](const Slot<int>& a, const Slot<int>& b) { return a.Item < b.Item; }, true);
  EXPECT_EQ(inv[0].Item, 3);
  // The argument is added to the size, 3 + 2, and is not the new size.
  inv.IncreaseSize(2);
  EXPECT_EQ(inv.Length(), 5);
}

}  // namespace
