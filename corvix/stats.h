#pragma once
// A generic stat block: per stat an additive part and a multiplier, total = add x mult.

#include <string>
#include <vector>

namespace Corvix::Battle {

class Stats {
 public:
  static std::vector<std::string> Name;  // the stat names, shared by every block
  static int Length() { return static_cast<int>(Name.size()); }
  static std::vector<float> StatsZero() { return std::vector<float>(Length(), 0.0f); }
  static std::vector<float> StatsOne() { return std::vector<float>(Length(), 1.0f); }

  std::vector<float> _add, _mult, _total;

  // A stat out of range reads 0 (logged) and is never written.
  float operator[](int stat) const;
  const std::vector<float>& Total() const { return _total; }

  void Get(int stat, float& add, float& mult) const;
  void Get(std::vector<float>& add, std::vector<float>& mult) const;
  void Set(const std::vector<float>& add, const std::vector<float>& mult);
  void Set(const Stats& other) { Set(other._add, other._mult); }
  float GetAdd(int stat) const;
  float GetMult(int stat) const;
  void SetAdd(int stat, float v);
  void SetMult(int stat, float v);

  void Buff(int stat, float add, float mult);
  void Debuff(int stat, float add, float mult) { Buff(stat, -add, -mult); }
  void Add(const Stats& other);
  void Sub(const Stats& other);
  void AddMultiplicative(const Stats& other);
  // Undoes AddMultiplicative; a multiplier of 0 in other leaves that stat's multiplier as it is
  // (dividing by it would give NaN or infinity).
  void SubMultiplicative(const Stats& other);

  void ValidateLength(int n);
  void OnValidate();

 private:
  bool Has(int stat) const;
  void Recalculate(int stat);
  void RecalculateAll();
  // Every stat index that this block and other both have.
  int Shared(const Stats& other) const;
};

}  // namespace Corvix::Battle
