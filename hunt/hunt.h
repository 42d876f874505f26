#pragma once
// The components of the scene "Batalha".

namespace Zelkora {
void RegisterHuntComponents();
}
