/*
 * Keeps each stat's total equal to its additive part times its multiplier by recalculating after
 * every change made through these methods. Single-stat access passes through Has first, while
 * block-wide changes run over the indices Shared allows and then refresh the totals. The three
 * vectors are public, so code that edits them directly must call OnValidate before reading totals.
 */
#include "corvix/stats.h"

#include <algorithm>

#include "engine/core/log.h"

namespace Corvix::Battle {

std::vector<std::string> Stats::Name;

bool Stats::Has(int stat) const {
  // All three vectors are checked because their lengths can differ until ValidateLength evens them
  // out.
  const bool inside = stat >= 0 && stat < static_cast<int>(_total.size()) &&
                      stat < static_cast<int>(_add.size()) && stat < static_cast<int>(_mult.size());
  if (!inside) Engine::LogError("Stat index out of range: " + std::to_string(stat));
  return inside;
}

void Stats::Recalculate(int stat) {
  // The index is not checked here, so callers must have bounded it already.
  _total[stat] = _add[stat] * _mult[stat];
}

void Stats::RecalculateAll() {
  const std::size_t n = std::min({_add.size(), _mult.size(), _total.size()});
  for (std::size_t i = 0; i < n; ++i) Recalculate(static_cast<int>(i));
}

int Stats::Shared(const Stats& other) const {
  return static_cast<int>(std::min({static_cast<std::size_t>(Length()), _add.size(), _mult.size(),
                                    other._add.size(), other._mult.size()}));
}

float Stats::operator[](int stat) const {
  return Has(stat) ? _total[stat] : 0.0f;
}

void Stats::Get(int stat, float& add, float& mult) const {
  add = GetAdd(stat);
  mult = GetMult(stat);
}

void Stats::Get(std::vector<float>& add, std::vector<float>& mult) const {
  add = _add;
  mult = _mult;
  add.resize(Length());
  mult.resize(Length());
}

void Stats::Set(const std::vector<float>& add, const std::vector<float>& mult) {
  _add = add;
  _mult = mult;
  _mult.resize(add.size());
  // Sized before recalculating, because RecalculateAll stops at the shortest vector and would skip
  // stats beyond an old, shorter _total.
  _total.assign(add.size(), 0.0f);
  RecalculateAll();
}

float Stats::GetAdd(int stat) const {
  return Has(stat) ? _add[stat] : 0.0f;
}
float Stats::GetMult(int stat) const {
  return Has(stat) ? _mult[stat] : 0.0f;
}

void Stats::SetAdd(int stat, float v) {
  if (!Has(stat)) return;
  _add[stat] = v;
  Recalculate(stat);
}

void Stats::SetMult(int stat, float v) {
  if (!Has(stat)) return;
  _mult[stat] = v;
  Recalculate(stat);
}

void Stats::Buff(int stat, float add, float mult) {
  if (!Has(stat)) return;
  _add[stat] += add;
  // Multipliers add up here: add 10 and mult 1 buffed by 5 and 0.5 give 15 x 1.5 = 22.5.
  _mult[stat] += mult;
  Recalculate(stat);
}

void Stats::Add(const Stats& other) {
  for (int i = 0; i < Shared(other); ++i) {
    _add[i] += other._add[i];
    _mult[i] += other._mult[i];
  }
  RecalculateAll();
}

void Stats::Sub(const Stats& other) {
  for (int i = 0; i < Shared(other); ++i) {
    _add[i] -= other._add[i];
    _mult[i] -= other._mult[i];
  }
  RecalculateAll();
}

void Stats::AddMultiplicative(const Stats& other) {
  for (int i = 0; i < Shared(other); ++i) {
    _add[i] += other._add[i];
    // Multipliers compound here: 2 combined with 1.5 gives 3, where Add would give 3.5.
    _mult[i] *= other._mult[i];
  }
  RecalculateAll();
}

void Stats::SubMultiplicative(const Stats& other) {
  for (int i = 0; i < Shared(other); ++i) {
    _add[i] -= other._add[i];
    if (other._mult[i] == 0) {
      Engine::LogWarning("Stat multiplier of 0 cannot be divided out: stat " + std::to_string(i));
      // Only the division is skipped; the additive part has already been subtracted.
      continue;
    }
    _mult[i] /= other._mult[i];
  }
  RecalculateAll();
}

void Stats::ValidateLength(int n) {
  const std::size_t size = static_cast<std::size_t>(std::max(0, n));
  for (auto* values : {&_add, &_mult, &_total})
    if (values->size() != size) values->resize(size);
}

void Stats::OnValidate() {
  ValidateLength(Length());
  RecalculateAll();
}

}  // namespace Corvix::Battle
