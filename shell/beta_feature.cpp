#include "shell/beta_feature.h"

#include <algorithm>

namespace Zelkora {

void BetaFeature::Enabled(bool on) {
  enabled_ = on;
  for (BetaFeature* carrier : registered_) carrier->gameObject()->SetActive(on);
}

void BetaFeature::ResetForTests() {
  enabled_ = false;
  registered_.clear();
}

void BetaFeature::Start() {
  if (!started_) registered_.push_back(this);
  started_ = true;
  gameObject()->SetActive(enabled_);
}

void BetaFeature::OnDestroy() {
  // A carrier destroyed with its scene must not be shown (or touched) by a later switch.
  std::erase(registered_, this);
}

}  // namespace Zelkora
