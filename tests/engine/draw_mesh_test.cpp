// Meshes drawn through the camera with their vertex colours and texture.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/sprites.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/mesh.h"
#include "engine/ui/world2d.h"
#include "support/draw_test.h"

namespace {

using namespace Engine;

class DrawMeshTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    GameObject* cam = GameObject::Create("cam");
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = {0, 0, 0, 1};
  }
  // Two quads side by side: left from x -2 to 0, right from 0 to 2, y -1 to 1.
  static MeshRenderer* TwoQuads(Color left, Color right) {
    auto* r = GameObject::Create("board")->AddComponent<MeshRenderer>();
    Mesh& m = *r->mesh;
    for (int q = 0; q < 2; ++q) {
      float x0 = q == 0 ? -2.0f : 0.0f;
      int o = int(m.vertices.size());
      m.vertices.insert(m.vertices.end(),
                        {{x0, -1, 0}, {x0, 1, 0}, {x0 + 2, 1, 0}, {x0 + 2, -1, 0}});
      m.uv.insert(m.uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
      m.colors.insert(m.colors.end(), 4, q == 0 ? left : right);
      m.triangles.insert(m.triangles.end(), {o, o + 1, o + 3, o + 3, o + 1, o + 2});
    }
    m.Changed();
    return r;
  }
  static Vector2 OnScreen(float x, float y) {
    return Camera::main()->WorldToScreenPoint({x, y, 0});
  }
};

TEST_F(DrawMeshTest, VertexColoursAndTheRendererTint) {
  auto* board = TwoQuads({1, 0, 0, 1}, {0, 0, 1, 1});
  Frames(1);
  Vector2 left = OnScreen(-1, 0), right = OnScreen(1, 0), outside = OnScreen(3, 0);
  EXPECT_TRUE(Near(At(left.x, left.y), 0xFF0000)) << At(left.x, left.y);
  EXPECT_TRUE(Near(At(right.x, right.y), 0x0000FF)) << At(right.x, right.y);
  EXPECT_TRUE(Near(At(outside.x, outside.y), 0x000000));
  board->color = {0, 1, 1, 1};  // multiplies: red turns black, blue stays
  Frames(1);
  EXPECT_TRUE(Near(At(left.x, left.y), 0x000000));
  EXPECT_TRUE(Near(At(right.x, right.y), 0x0000FF));
}

TEST_F(DrawMeshTest, TextureCoordinatesRunUpwards) {
  // A 1 x 2 texture: green on its top row, red below.
  ASSERT_TRUE(RuntimeSprites::Set("mesh/two", 1, 2, {0, 255, 0, 255, 255, 0, 0, 255}));
  auto* board = TwoQuads({1, 1, 1, 1}, {1, 1, 1, 1});
  board->sprite = "mesh/two";
  Frames(1);
  Vector2 top = OnScreen(-1, 0.8f), bottom = OnScreen(-1, -0.8f);
  EXPECT_TRUE(Near(At(top.x, top.y), 0x00FF00, 40)) << At(top.x, top.y);
  EXPECT_TRUE(Near(At(bottom.x, bottom.y), 0xFF0000, 40)) << At(bottom.x, bottom.y);
  RuntimeSprites::Clear();
}

TEST_F(DrawMeshTest, AMeshWithABadIndexIsNotDrawn) {
  auto* board = TwoQuads({1, 0, 0, 1}, {1, 0, 0, 1});
  board->mesh->triangles.push_back(99);
  board->mesh->triangles.push_back(0);
  board->mesh->triangles.push_back(1);
  EXPECT_FALSE(board->mesh->Valid());
  Frames(1);
  Vector2 left = OnScreen(-1, 0);
  EXPECT_TRUE(Near(At(left.x, left.y), 0x000000));
}

// The camera shows x -2.45 .. 2.45 and y -5 .. 5 here: a mesh wholly outside that is left out of
// the list (its vertices are not even placed), one reaching into it by a little is kept, and a mesh
// moved in by a change is seen at once.
TEST_F(DrawMeshTest, AMeshOutsideTheViewIsLeftOut) {
  auto* board = TwoQuads({1, 0, 0, 1}, {1, 0, 0, 1});
  auto meshes = [] {
    DrawList list;
    list.Build();
    return std::count_if(list.items.begin(), list.items.end(),
                         [](const DrawItem& i) { return i.kind == DrawItem::Kind::Mesh; });
  };
  EXPECT_EQ(meshes(), 1);
  const struct {
    Vector3 at;
    int seen;
  } cases[] = {{{0, 7, 0}, 0},  {{0, -7, 0}, 0},   {{-30, 0, 0}, 0},
               {{30, 0, 0}, 0}, {{0, 5.5f, 0}, 1}, {{-4.2f, 0, 0}, 1}};
  for (const auto& c : cases) {
    board->transform().localPosition = c.at;
    EXPECT_EQ(meshes(), c.seen) << c.at.x << ", " << c.at.y;
  }
  board->transform().localPosition = {30, 0, 0};
  for (Vector3& v : board->mesh->vertices) v.x -= 30;
  board->mesh->Changed();
  EXPECT_EQ(meshes(), 1);
  Frames(1);
  Vector2 left = OnScreen(-1, 0);
  EXPECT_TRUE(Near(At(left.x, left.y), 0xFF0000)) << At(left.x, left.y);
}

}  // namespace

// A mesh's place on the screen is in the frame's digest: any moved vertex paints anew, an
// unchanged mesh does not.
TEST_F(DrawMeshTest, AnyMovedVertexChangesTheFramesDigest) {
  auto* board = TwoQuads({1, 0, 0, 1}, {0, 0, 1, 1});
  auto digest = [] {
    DrawList list;
    list.Build();
    return list.Digest();
  };
  const std::uint64_t first = digest();
  EXPECT_EQ(digest(), first);
  Transform& camera = Camera::main()->transform();
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"camera a hair right", [&] { camera.localPosition.x += 0.001f; }},
      {"camera a hair up", [&] { camera.localPosition.y += 0.001f; }},
      {"the board a hair down", [&] { board->transform().localPosition.y -= 0.001f; }},
      {"the last vertex",
       [&] {
         board->mesh->vertices.back().y += 0.01f;
         board->mesh->Changed();
       }},
      {"the first vertex",
       [&] {
         board->mesh->vertices.front().x -= 0.01f;
         board->mesh->Changed();
       }},
      {"the renderer's tint",
       [&] {
         board->color = {1, 1, 1, 0.5f};
       }},
  };
  std::uint64_t last = first;
  for (const auto& c : cases) {
    c.change();
    const std::uint64_t now = digest();
    EXPECT_NE(now, last) << c.what;
    EXPECT_EQ(digest(), now) << c.what;
    last = now;
  }
}
