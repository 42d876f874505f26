/*
 * Checks the text form of an avatar piece: name, sprite and four colour channels, separated by
 * commas. ToString keeps only the last step of the sprite path, and FromString rebuilds the path
 * from name and sprite.
 */
#include "corvix/customizable_avatar.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "support/log_capture.h"

namespace {

using Piece = Corvix::CustomizableAvatar::Piece;

class PieceText : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Logger::SetEcho(false); }
  TestSupport::LogCapture log;
};

TEST_F(PieceText, WritesChannelsTimes255Truncated) {
  Piece piece{"hat", 0, "Avatar/hat/red", {1, 0.5f, 0, 1}};
  EXPECT_EQ(piece.ToString(), "hat,red,255,127,0,255");
  piece.color = {-0.5f, 2, 0.999f, 0};
  // Channels are not clamped: -0.5 x 255 = -127.5 is cut toward zero to -127, and 2 becomes 510.
  EXPECT_EQ(piece.ToString(), "hat,red,-127,510,254,0");
}

TEST_F(PieceText, ReadsBackNameSpriteAndColour) {
  Piece piece;
  piece.FromString("hat,red,255,127.5,0,51");
  EXPECT_EQ(piece.name, "hat");
  EXPECT_EQ(piece.Sprite, "Avatar/hat/red");
  EXPECT_FLOAT_EQ(piece.color.r, 1);
  EXPECT_FLOAT_EQ(piece.color.g, 0.5f);
  EXPECT_FLOAT_EQ(piece.color.a, 0.2f);
  EXPECT_TRUE(log.entries().empty());
  // Reading keeps the fraction of 127.5 but writing drops it, so a round trip can lose part of a
  // step.
  EXPECT_EQ(piece.ToString(), "hat,red,255,127,0,51");
}

TEST_F(PieceText, WrongFormatKeepsTheColour) {
  struct Case {
    const char* text;
    const char* name;
    const char* sprite;
  };
  // With too few fields nothing changes; with six fields but a bad number, name and sprite are
  // still taken and the colour stays.
  const std::vector<Case> cases{
      {"hat,red,1,2,3", "old", "Avatar/old/x"},
      {"", "old", "Avatar/old/x"},
      {"cap,blue,1,x,3,4", "cap", "Avatar/cap/blue"},
      {"cap,..,1,1,1,1", "cap", "Avatar/old/x"},  // not a path step: the sprite stays
      {"../..,etc,1,1,1,1", "../..", "Avatar/old/x"},
  };
  for (const auto& c : cases) {
    Piece piece{"old", 0, "Avatar/old/x", {0.1f, 0.2f, 0.3f, 0.4f}};
    log.Clear();
    piece.FromString(c.text);
    EXPECT_EQ(piece.name, c.name) << c.text;
    EXPECT_EQ(piece.Sprite, c.sprite) << c.text;
    ASSERT_FALSE(log.entries().empty()) << c.text;
    const bool hadSixFields = std::string(c.text).find(",1,1,1,1") != std::string::npos;
    if (!hadSixFields) {
      EXPECT_EQ(log.Messages().back(), std::string("string in wrong format: ") + c.text);
      EXPECT_FLOAT_EQ(piece.color.g, 0.2f);
    }
  }
}

}  // namespace
