#pragma once
// Item containers behind one interface: a fixed row of stacking slots and a growing bag.
// Every change is reported through OnUpdate so a view can redraw only the slot that changed.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace Corvix::Inventory {

template <class Titem>
struct Slot {
  int _count = 0;
  bool _favorite = false;
  Titem Item{};

  Slot() = default;
  // Stores the three values as given; no reset rule applies here.
  Slot(Titem item, int count, bool favorite) : _count(count), _favorite(favorite), Item(item) {}

  int Count() const { return _count; }
  void Count(int value) {
    _count = value;
    ResetItemWhenEmpty();
  }
  bool Favorite() const { return _favorite; }
  // A favourite keeps its item at count 0: a reserved slot.
  void Favorite(bool value) {
    _favorite = value;
    ResetItemWhenEmpty();
  }
  bool Empty() const { return _count <= 0 && !_favorite; }

  explicit operator bool() const { return !(Item == Titem{}); }
  bool operator==(const Titem& item) const { return Item == item; }
  bool operator!=(const Titem& item) const { return !(Item == item); }
  bool operator==(const Slot& other) const {
    return _count == other._count && _favorite == other._favorite && Item == other.Item;
  }
  bool operator!=(const Slot& other) const { return !(*this == other); }

  struct ChangeInfo {
    int index = 0;
    Slot slot;
    int change = 0;  // signed amount added; 0 for a favourite change
    bool isEmpty = false;
    bool isNew = false;  // the whole stack came from this change

    ChangeInfo(int id, int chg, Slot s)
        : index(id),
          slot(s),
          change(chg),
          isEmpty(s.Empty()),
          isNew(chg == s.Count() && !s.Favorite()) {}
  };

 private:
  void ResetItemWhenEmpty() {
    if (Empty()) Item = Titem{};
  }
};

// Handlers of the change event; += returns an id for -=.
template <class Arg>
class UpdateEvent {
 public:
  using Handler = std::function<void(const Arg&)>;
  int operator+=(Handler handler) {
    handlers_.push_back({++lastId_, std::move(handler)});
    return lastId_;
  }
  void operator-=(int id) {
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
  }
  void operator()(const Arg& arg) const {
    auto copy = handlers_;  // a handler may add or remove handlers
    for (const auto& entry : copy) entry.second(arg);
  }
  bool Empty() const { return handlers_.empty(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

template <class Titem>
class IInventory {
 public:
  using SlotType = Slot<Titem>;
  using Change = typename SlotType::ChangeInfo;
  using Comparer = std::function<bool(const SlotType&, const SlotType&)>;

  virtual ~IInventory() = default;
  virtual void Load(std::vector<SlotType> slots, bool executeUpdate) = 0;
  // Returns the amount that did not fit; a negative count removes.
  virtual int Add(Titem item, int count) = 0;
  // Returns the part of count that was not removed; a negative count adds.
  virtual int Remove(Titem item, int count) = 0;
  // Removes amount only when that many are held.
  bool Use(Titem item, int amount) {
    if (Count(item) < amount) return false;
    Remove(item, amount);
    return true;
  }
  virtual int Count(Titem item) const = 0;
  virtual bool Contains(Titem item) const = 0;
  int Length() const { return static_cast<int>(Slots().size()); }
  // The slot at index (a copy); an empty slot, logged, for an index out of range.
  SlotType operator[](int index) const {
    if (index < 0 || index >= Length()) {
      Engine::LogError("Inventory slot index out of range: " + std::to_string(index));
      return {};
    }
    return Slots()[index];
  }
  virtual const std::vector<SlotType>& Slots() const = 0;
  // Both containers keep their order; the comparer is accepted and not used.
  void Sort(Comparer, bool) {}
  void Favorite(int index, bool favorite) {
    if (index < 0 || index >= Length()) {
      Engine::LogError("Inventory favourite index out of range: " + std::to_string(index));
      return;
    }
    SlotType& slot = MutableSlots()[index];
    slot.Favorite(favorite);
    Report(index, 0);
  }
  // Reports every slot as a change equal to its count, so listeners can redraw everything.
  void UpdateAll() {
    for (int i = 0; i < Length(); ++i) Report(i, Slots()[i].Count());
  }
  auto begin() const { return Slots().begin(); }
  auto end() const { return Slots().end(); }

  UpdateEvent<Change> OnUpdate;

 protected:
  virtual std::vector<SlotType>& MutableSlots() = 0;
  void Report(int index, int change) {
    if (!OnUpdate.Empty()) OnUpdate(Change(index, change, Slots()[index]));
  }
  // -INT_MIN does not exist; the largest removal is INT_MAX.
  static int Negate(int count) { return count == INT_MIN ? INT_MAX : -count; }
};

template <class Titem>
class SlotInventory : public IInventory<Titem> {
 public:
  using Base = IInventory<Titem>;
  using typename Base::SlotType;
  using StackSize = std::function<int(const Titem&)>;

  SlotInventory(int slotCount, StackSize maxStack)
      : slots(static_cast<std::size_t>(std::max(0, slotCount))), stackSize(std::move(maxStack)) {}

  std::vector<SlotType> slots;
  StackSize stackSize;  // maximum per slot; 2147483647 when absent

  void Load(std::vector<SlotType> newSlots, bool executeUpdate) override {
    slots = std::move(newSlots);
    if (executeUpdate) Base::UpdateAll();
  }

  int Add(Titem item, int count) override {
    if (count < 0) return Remove(item, Base::Negate(count));
    const std::int64_t max = stackSize ? stackSize(item) : INT_MAX;
    for (int i = 0; i < Base::Length() && count != 0; ++i) {
      if (slots[i] != item) continue;
      // A stack already above its maximum (loaded data) takes nothing rather than losing items.
      const int chg = static_cast<int>(
          std::clamp<std::int64_t>(max - slots[i].Count(), 0, static_cast<std::int64_t>(count)));
      slots[i].Count(slots[i].Count() + chg);
      count -= chg;
      Base::Report(i, chg);
    }
    for (int i = 0; i < Base::Length() && count != 0 && max > 0; ++i) {
      if (slots[i] != Titem{}) continue;
      const int chg = static_cast<int>(std::min<std::int64_t>(max, count));
      slots[i] = SlotType(item, chg, false);
      count -= chg;
      Base::Report(i, chg);
    }
    return count;
  }

  int Remove(Titem item, int count) override {
    if (count < 0) return Add(item, Base::Negate(count));
    for (int i = 0; i < Base::Length() && count != 0; ++i) {
      if (slots[i] != item) continue;
      const int a = std::min(slots[i].Count(), count);
      slots[i].Count(slots[i].Count() - a);
      count -= a;
      Base::Report(i, -a);
    }
    return count;
  }

  int Count(Titem item) const override {
    std::int64_t sum = 0;
    for (const auto& slot : slots)
      if (slot == item) sum += slot.Count();
    return static_cast<int>(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX));
  }

  bool Contains(Titem item) const override {
    return std::any_of(slots.begin(), slots.end(), [&](const SlotType& s) { return s == item; });
  }

  const std::vector<SlotType>& Slots() const override { return slots; }

  void IncreaseSize(int numberToAdd) {
    if (numberToAdd > 0) slots.resize(slots.size() + static_cast<std::size_t>(numberToAdd));
  }

  std::vector<SlotType> FreeSlots() const { return SlotsWith(Titem{}); }
  std::vector<int> FreeIndexes() const { return IndexesWith(Titem{}); }

  std::vector<SlotType> SlotsWith(const Titem& item) const {
    std::vector<SlotType> found;
    for (const auto& slot : slots)
      if (slot == item) found.push_back(slot);
    return found;
  }

  std::vector<int> IndexesWith(const Titem& item) const {
    std::vector<int> found;
    for (int i = 0; i < Base::Length(); ++i)
      if (slots[i] == item) found.push_back(i);
    return found;
  }

 protected:
  std::vector<SlotType>& MutableSlots() override { return slots; }
};

template <class Titem>
class BagInventory : public IInventory<Titem> {
 public:
  using Base = IInventory<Titem>;
  using typename Base::SlotType;
  using WeightOf = std::function<float(const Titem&)>;

  BagInventory(float WeightLimit, WeightOf getWeight)
      : weightLimit(WeightLimit), GetWeight(std::move(getWeight)) {}

  std::vector<SlotType> slots;  // one per item kind, in order of first arrival; never shrinks
  float weightLimit;
  float currentWeight = 0;  // kept by the owner; the bag only reads it
  WeightOf GetWeight;       // every item weighs 0 when absent

  void Load(std::vector<SlotType> newSlots, bool executeUpdate) override {
    slots = std::move(newSlots);
    if (executeUpdate) Base::UpdateAll();
  }

  int Add(Titem item, int count) override {
    if (count < 0) return Remove(item, Base::Negate(count));
    const int n = std::min(count, Fitting(item));
    int index = FirstWith(item);
    if (index < 0) {
      slots.push_back(SlotType(item, 0, false));
      index = Base::Length() - 1;
    }
    SlotType& slot = slots[index];
    slot.Count(static_cast<int>(
        std::min<std::int64_t>(static_cast<std::int64_t>(slot.Count()) + n, INT_MAX)));
    Base::Report(index, n);
    return count - n;
  }

  int Remove(Titem item, int count) override {
    if (count < 0) return Add(item, Base::Negate(count));
    const int index = FirstWith(item);
    if (index < 0) return count;
    SlotType& slot = slots[index];
    const int a = std::min(slot.Count(), count);
    slot.Count(slot.Count() - a);
    Base::Report(index, -a);
    return count - a;
  }

  int Count(Titem item) const override {
    const int index = FirstWith(item);
    return index < 0 ? 0 : slots[index].Count();
  }

  bool Contains(Titem item) const override { return FirstWith(item) >= 0; }

  const std::vector<SlotType>& Slots() const override { return slots; }

 protected:
  std::vector<SlotType>& MutableSlots() override { return slots; }

 private:
  int FirstWith(const Titem& item) const {
    for (int i = 0; i < Base::Length(); ++i)
      if (slots[i] == item) return i;
    return -1;
  }

  // Whole items that still fit under the weight limit; weightless items always fit.
  int Fitting(const Titem& item) const {
    const float w = GetWeight ? GetWeight(item) : 0.0f;
    if (w == 0) return INT_MAX;
    const float room = std::floor((weightLimit - currentWeight) / w);
    if (!(room > 0)) return 0;  // nothing fits (also a NaN weight or limit)
    // Beyond the int range (a huge limit, a tiny weight) the count itself is the bound.
    return room >= 2147483648.0f ? INT_MAX : static_cast<int>(room);
  }
};

}  // namespace Corvix::Inventory

// Slots hash on all three fields, like their equality.
template <class Titem>
struct std::hash<Corvix::Inventory::Slot<Titem>> {
  std::size_t operator()(const Corvix::Inventory::Slot<Titem>& slot) const {
    std::size_t h = std::hash<int>{}(slot._count);
    h = h * 31 + std::hash<bool>{}(slot._favorite);
    return h * 31 + std::hash<Titem>{}(slot.Item);
  }
};
