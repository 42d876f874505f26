#pragma once
// The client's completion of the player's record (net/records.h): the role, the dates, the
// maximum health, the avatar and the level. It needs the avatar codec and the experience curve,
// which stand above the API's records, hence this floor.

#include "net/records.h"

namespace Zelkora {

// Completes a record read from JSON or from the device.
void ParseValues(UserInfo& user);
// Writes the experience and the level that goes with it.
void Experience(UserInfo& user, int value);

}  // namespace Zelkora
