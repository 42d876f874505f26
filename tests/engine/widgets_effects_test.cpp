/*
 * Checks sprite animation and particles by stepping frames of known length and comparing the
 * outcome with times worked out by hand. The animator tests read the sprite name that the animator
 * writes to the renderer on the same object. The particle tests look at the live particles after
 * emission, ageing and stopping, and the last one draws a particle and samples a pixel.
 */
#include <string>

#include "engine/ui/effects.h"
#include "engine/ui/world2d.h"
#include "support/draw_test.h"

using namespace Engine;

namespace {

// The four animator lists are parallel: an index picks the name, length in seconds, loop flag and
// frames of one state, with frame names split by a bar. Index 1 is "hit", half a second, not
// looping, h1 then h2.
class AnimatorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* o = GameObject::Create("slime");
    sprite = o->AddComponent<SpriteRenderer>();
    animator = o->AddComponent<Animator>();
    animator->states = {"idle", "hit"};
    animator->lengths = {1, 0.5f};
    animator->loops = {1, 0};
    animator->frames = {"a|b", "h1|h2"};
  }
  SpriteRenderer* sprite = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, StartsInTheFirstStateAndCyclesItsFrames) {
  Frames(1, 0.1);
  EXPECT_TRUE(animator->IsName("idle"));
  EXPECT_EQ(sprite->sprite, "a");
  Frames(5, 0.1);  // 0.6 s of a 1 s loop: second half
  EXPECT_EQ(sprite->sprite, "b");
  // Eleven steps make 1.1 s, which wraps to 0.1 s, in the first half of the loop.
  Frames(5, 0.1);  // looped past 1 s: first frame again
  EXPECT_EQ(sprite->sprite, "a");
}

TEST_F(AnimatorTest, NonLoopingStateHoldsItsLastFrame) {
  Frames(1);
  ASSERT_TRUE(animator->Play("hit"));
  // Play puts the first frame on the renderer at once, before another frame runs.
  EXPECT_EQ(sprite->sprite, "h1");
  // One second in a state of 0.5 s is twice its length. The normalized time goes on past 1 while
  // the sprite stays at h2.
  Frames(10, 0.1);
  EXPECT_GT(animator->normalizedTime(), 1);
  EXPECT_EQ(sprite->sprite, "h2");
  // A request for an unknown state fails and leaves the current one playing.
  EXPECT_FALSE(animator->Play("missing"));
  EXPECT_TRUE(animator->IsName("hit"));
}

TEST_F(AnimatorTest, ParametersAndTriggers) {
  animator->SetFloat("speed", 2.5f);
  animator->SetBool("dead", true);
  animator->SetInteger("hp", 7);
  animator->SetTrigger("attack");
  EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 2.5f);
  EXPECT_TRUE(animator->GetBool("dead"));
  EXPECT_EQ(animator->GetInteger("hp"), 7);
  // Consuming a trigger also clears it, so one SetTrigger answers a single query.
  EXPECT_TRUE(animator->ConsumeTrigger("attack"));
  EXPECT_FALSE(animator->ConsumeTrigger("attack"));
  EXPECT_FLOAT_EQ(animator->GetFloat("unknown"), 0);
}

class ParticlesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    system = GameObject::Create("fireworks")->AddComponent<ParticleSystem>();
    system->gravity = {0, -10};
    system->startLifetime = 1;
  }
  ParticleSystem* system = nullptr;
};

TEST_F(ParticlesTest, EmittedParticlesMoveFallAndDie) {
  system->direction = 90;
  system->spread = 0;  // straight up
  system->gravity = {0, -4};
  system->Emit(10);
  ASSERT_EQ(system->particles().size(), 10u);
  // Six steps of 0.05 s give the age of 0.3 expected below. The 25 steps further on bring it to
  // 1.55 s, past the lifetime of 1.
  Frames(6, 0.05);
  for (auto& p : system->particles()) {
    EXPECT_NEAR(p.position.x, 0, 1e-4);
    EXPECT_GT(p.position.y, 0);
    EXPECT_LT(p.velocity.y, system->startSpeed);  // gravity slows them
    EXPECT_NEAR(p.life, 0.3f, 1e-4);
  }
  Frames(25, 0.05);
  EXPECT_TRUE(system->particles().empty());
  EXPECT_FALSE(system->IsAlive());
}

TEST_F(ParticlesTest, PlayingEmitsAtItsRateForItsDuration) {
  system->emissionRate = 100;
  system->duration = 0.5f;
  system->startLifetime = 5;
  system->Play();
  // One second outlasts the duration of 0.5 s, so emission ends at about 100 * 0.5 = 50. The
  // lifetime of 5 s keeps them all alive to be counted.
  Frames(10, 0.1);
  EXPECT_FALSE(system->isPlaying());
  EXPECT_NEAR(double(system->particles().size()), 50, 2);
  system->maxParticles = 10;
  // Stopping with true drops the live particles, so the count of 10 comes from the new burst of
  // 30, cut to the maximum.
  system->Stop(true);
  system->Emit(30);
  EXPECT_EQ(system->particles().size(), 10u);
}

TEST_F(ParticlesTest, ColourAndSizeFollowLife) {
  system->startSize = 2;
  system->endSize = 0.5f;
  Particle p;
  p.lifetime = 2;
  p.life = 1;
  // endSize is a factor on startSize, not a size: at half life the factor is 0.75, halfway from 1
  // to 0.5, and 2 * 0.75 = 1.5.
  EXPECT_FLOAT_EQ(system->SizeOf(p), 1.5f);
  EXPECT_FLOAT_EQ(system->ColorOf(p).a, 0.5f);
}

class ParticleDrawTest : public DrawTest {};

TEST_F(ParticleDrawTest, ParticlesInACanvasAreDrawn) {
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->rectTransform()->anchorMin = {0, 0};
  canvas->rectTransform()->anchorMax = {1, 1};
  canvas->rectTransform()->sizeDelta = {0, 0};
  auto* burst = GameObject::CreateUI("burst", canvas)->AddComponent<ParticleSystem>();
  burst->sprite = "Effects/white";
  // A final factor of 1, equal colours and no speed or gravity keep the particle still, red and
  // full size, so its age does not affect the sampled pixel.
  burst->startSize = 60;
  burst->endSize = 1;
  burst->startColor = burst->endColor = {1, 0, 0, 1};
  burst->startSpeed = 0;
  burst->gravity = {0, 0};
  burst->Emit(1);
  Frames(1);
  EXPECT_TRUE(Near(At(225, 460), 0xFF0000, 2)) << At(225, 460);
}

}  // namespace
