#pragma once
// Objects that only testers see: each carrier registers itself when it starts and is shown
// only while beta features are on; switching them on or off shows or hides every carrier at
// once. The switch lives in memory for the run (the settings panel sets it); the manager also
// reads it to show its error panel at once.

#include <vector>

#include "engine/core/object.h"

namespace Zelkora {

class BetaFeature : public Engine::Behaviour<BetaFeature> {
 public:
  static bool Enabled() { return enabled_; }
  static void Enabled(bool on);
  // The carriers now registered (for tests and the console).
  static size_t Registered() { return registered_.size(); }
  static void ResetForTests();

  std::string_view TypeName() const override { return "BetaFeature"; }
  void Start() override;
  void OnDestroy() override;

 private:
  static inline bool enabled_ = false;
  static inline std::vector<BetaFeature*> registered_;
  bool started_ = false;
};

}  // namespace Zelkora
