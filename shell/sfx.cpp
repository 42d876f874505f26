#include "shell/sfx.h"

namespace Corvix {

// The clip file names in the effects folder; the order is the enumeration's.
template <>
const std::vector<std::string>& EnumNames<Zelkora::SFX>() {
  static const std::vector<std::string> names = {
      "achieve", "back",     "bubble",  "charge_shot", "confirm",    "error",        "hit",
      "launch",  "navigate", "neglect", "page",        "party_horn", "slime_splash", "ufo_charge"};
  return names;
}

}  // namespace Corvix
