#pragma once
// The class boss's art: the dungeon portal on the world map and the giant slime.

#include <string>

namespace Art {

// Writes Battle/Things/boss_portal.png and Battle/Enemy/Gosma Boss.png under `assets`.
bool MakeBossArt(const std::string& assets);

}  // namespace Art
