#pragma once
// The map's ground: one grid mesh of tiles over the whole 100 x 100 map, each tile chosen by
// where it lies: grass with its flowers, the paths, the ponds with their shores, the clearing.

#include <string>

#include "corvix/vectors.h"
#include "engine/core/object.h"

namespace Zelkora {

class MapGround : public Engine::Behaviour<MapGround> {
 public:
  // The tiles in the atlas's order (four columns, the top row first).
  enum class Tile { Grass, DarkGrass, Flowers, Path, Water, Shore, Clearing, TallGrass };
  std::string atlas = "Battle/Ground/tiles";
  float cellSize = 1;  // world units per tile
  std::string_view TypeName() const override { return "MapGround"; }

  // The tile of the ground at a point of the map.
  static Tile TileAt(Corvix::Vector2 at);
  // Where grass lies around the cell at `at` (cells of `cell` units): bits 0-3 the cell above,
  // right, below, left; bits 4-7 the one above right, below right, below left, above left. A
  // road cell's tile softens its edges toward them.
  static int RoadEdges(Corvix::Vector2 at, float cell);
  void Awake() override;
};

void RegisterMapGround();

}  // namespace Zelkora
