#include "hunt/map_ground.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/battle_extensions.h"
#include "corvix/grid_mesh.h"
#include "engine/core/registry.h"
#include "engine/ui/mesh.h"

namespace Zelkora {

namespace {

// The atlas (tools/art): 16 x 18 tiles of 64 pixels, the plain tiles in the first two rows
// (four columns), then the road tiles by their grass bits (column bits 0-3, row 2 + bits 4-7).
constexpr int kColumns = 16, kRows = 18, kPlainColumns = 4, kRoadRow = 2;
// Each tile's texture is taken a little inside its atlas cell, so that no neighbour bleeds in.
constexpr float kInsetU = 1.5f / (kColumns * 64), kInsetV = 1.5f / (kRows * 64);
// Where the boss portal stands, and how far its clearing reaches.
constexpr Corvix::Vector2 kClearing{0, 12};
constexpr float kClearingRadius = 4.5f;

struct Pond {
  Corvix::Vector2 centre, radii;
};
constexpr Pond kPonds[] = {{{-26, 6}, {8, 5.5f}}, {{27, -7}, {6, 4.5f}}, {{8, 36}, {5, 4}}};

// Inside the ellipse: below 1.
float PondDistance(const Pond& pond, Corvix::Vector2 at) {
  const float x = (at.x - pond.centre.x) / pond.radii.x, y = (at.y - pond.centre.y) / pond.radii.y;
  return std::sqrt(x * x + y * y);
}

// A stable pseudo-random number in 0 .. 99 for a cell, so the grass looks scattered.
int Scatter(Corvix::Vector2 at) {
  // Unsigned arithmetic: the products wrap by design.
  unsigned h =
      (unsigned(int(std::floor(at.x))) * 73856093u) ^ (unsigned(int(std::floor(at.y))) * 19349663u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return int(h % 100);
}

// The cells from `first` over `size` of the grid, with their vertices unchanged.
std::shared_ptr<Engine::Mesh> ChunkOf(const Corvix::GridMesh& grid, Corvix::Vector2Int first,
                                      Corvix::Vector2Int size) {
  const Engine::Mesh& all = *grid.Mesh;
  auto chunk = std::make_shared<Engine::Mesh>();
  for (int x = first.x; x < first.x + size.x; ++x)
    for (int y = first.y; y < first.y + size.y; ++y) {
      const int from = grid.GetVerticeId(x, y), to = int(chunk->vertices.size());
      for (int i = 0; i < 4; ++i) {
        chunk->vertices.push_back(all.vertices[size_t(from + i)]);
        chunk->uv.push_back(all.uv[size_t(from + i)]);
        chunk->colors.push_back(all.colors[size_t(from + i)]);
      }
      // The grid's two triangles of the cell, moved to the chunk's numbering.
      const size_t cell = size_t(from / 4) * 6;
      for (size_t i = cell; i < cell + 6; ++i)
        chunk->triangles.push_back(all.triangles[i] - from + to);
    }
  chunk->Changed();
  return chunk;
}

// The lower-left texture corner of the atlas tile at `column`, `row` (the top row first).
Corvix::Vector2 AtlasCorner(int column, int row) {
  return {float(column) / kColumns + kInsetU, float(kRows - 1 - row) / kRows + kInsetV};
}

bool Grassy(MapGround::Tile t) {
  using Tile = MapGround::Tile;
  return t == Tile::Grass || t == Tile::DarkGrass || t == Tile::Flowers || t == Tile::TallGrass;
}

}  // namespace

int MapGround::RoadEdges(Corvix::Vector2 at, float cell) {
  // Above, right, below, left; then above right, below right, below left, above left.
  constexpr int kAround[8][2] = {{0, 1}, {1, 0},  {0, -1},  {-1, 0},
                                 {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  int bits = 0;
  for (int i = 0; i < 8; ++i)
    if (Grassy(TileAt({at.x + float(kAround[i][0]) * cell, at.y + float(kAround[i][1]) * cell})))
      bits |= 1 << i;
  return bits;
}

MapGround::Tile MapGround::TileAt(Corvix::Vector2 at) {
  const float dx = at.x - kClearing.x, dy = at.y - kClearing.y;
  if (dx * dx + dy * dy < kClearingRadius * kClearingRadius) return Tile::Clearing;
  for (const Pond& pond : kPonds) {
    const float d = PondDistance(pond, at);
    if (d < 1) return Tile::Water;
    if (d < 1.3f) return Tile::Shore;
  }
  // The paths: a long road up and down the map through the start and the clearing, a road
  // across just below the start, and a winding trail to the western pond.
  const bool road = std::fabs(at.x - 2 * std::sin(at.y / 9)) < 1.6f;
  const bool across = std::fabs(at.y + 4 - 2 * std::sin(at.x / 11)) < 1.6f;
  if (road || across) return Tile::Path;
  const int roll = Scatter(at);
  // Tall grass toward the map's edges, where the strong monsters roam.
  if (std::fmax(std::fabs(at.x), std::fabs(at.y)) > 38 && roll < 45) return Tile::TallGrass;
  if (roll < 8) return Tile::Flowers;
  if (roll < 30) return Tile::DarkGrass;
  return Tile::Grass;
}

void MapGround::Awake() {
  const Corvix::Rect bounds = BattleEngine::BattleExtensions::mapBounds;
  const int cells = int(std::ceil(bounds.width / cellSize));
  const Corvix::Vector2 origin{bounds.x, bounds.y};
  const float size = cellSize;
  Corvix::GridMesh grid({cells, cells}, {size, size},
                        [origin, size](int x, int y) {
                          const Corvix::Vector2 centre{origin.x + (float(x) + 0.5f) * size,
                                                       origin.y + (float(y) + 0.5f) * size};
                          const Tile tile = TileAt(centre);
                          // A road beside grass takes the road tile whose soft edges face that
                          // grass; the portal's clearing is a sandy square of the road, edged the
                          // same way.
                          if (tile == Tile::Path || tile == Tile::Clearing) {
                            const int edges = RoadEdges(centre, size);
                            return AtlasCorner(edges & 15, kRoadRow + (edges >> 4));
                          }
                          return AtlasCorner(int(tile) % kPlainColumns, int(tile) / kPlainColumns);
                        },
                        {1.0f / kColumns - 2 * kInsetU, 1.0f / kRows - 2 * kInsetV});
  // Each quad reaches a hair past its cell, so that neighbours overlap instead of leaving a line
  // of background between them where the rasteriser rounds their shared edge.
  std::vector<Engine::Vector3>& v = grid.Mesh->vertices;
  constexpr float kOverlap = 0.02f;
  constexpr Engine::Vector3 kOut[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
  for (size_t i = 0; i < v.size(); ++i) v[i] = v[i] + kOut[i % 4] * kOverlap;
  // In chunks of cells, so that the draw list leaves out the chunks the camera does not show.
  // The chunks keep the grid's vertices as they are (same object place), so the same pixels.
  constexpr int kChunk = 10;
  for (int cx = 0; cx < cells; cx += kChunk)
    for (int cy = 0; cy < cells; cy += kChunk) {
      Engine::GameObject* chunk = Engine::GameObject::Create("chunk", gameObject());
      auto* renderer = chunk->AddComponent<Engine::MeshRenderer>();
      renderer->mesh =
          ChunkOf(grid, {cx, cy}, {std::min(kChunk, cells - cx), std::min(kChunk, cells - cy)});
      renderer->sprite = atlas;
      renderer->sortingOrder = -100;
    }
  transform().localPosition = {origin.x, origin.y, 0};
}

void RegisterMapGround() {
  Engine::Registry::Type<MapGround>("MapGround")
      .Field("atlas", &MapGround::atlas)
      .Field("cellSize", &MapGround::cellSize);
}

}  // namespace Zelkora
