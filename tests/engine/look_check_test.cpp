// The look review of a drawn frame: contrast against the pixels behind a text, and overlaps.

#include "engine/sdl/look_check.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

const Color kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1}, kGrey{0.6f, 0.6f, 0.6f, 1};

// A frame of one colour with a text's glyphs (a few pixels of its colour) at the left of a box.
struct Frame {
  Color background;
  Color ink;
  Color operator()(int x, int y) const { return x < 3 && y < 3 ? ink : background; }
};

}  // namespace

TEST(LookCheck, ContrastRatioOfKnownPairs) {
  EXPECT_NEAR(ContrastRatio(kWhite, kBlack), 21.0, 0.01);
  EXPECT_NEAR(ContrastRatio(kBlack, kWhite), 21.0, 0.01);
  EXPECT_NEAR(ContrastRatio(kGrey, kGrey), 1.0, 0.001);
  // #777777 on white is the classic borderline grey: just under 4.5.
  EXPECT_NEAR(ContrastRatio({0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1}, kWhite), 4.48, 0.01);
}

TEST(LookCheck, ContrastIsMeasuredAgainstTheDrawnBackground) {
  struct Case {
    Color text, background;
    bool large;
    size_t faults;
  } cases[] = {
      {kBlack, kWhite, false, 0},
      {kGrey, kWhite, false, 1},                 // 2.8:1
      {kGrey, kWhite, true, 1},                  // under 3:1 even when large
      {{0.5f, 0.5f, 0.5f, 1}, kWhite, true, 0},  // about 4:1: enough for large text only
      {{0.5f, 0.5f, 0.5f, 1}, kWhite, false, 1},
      {{0, 0, 0, 0.3f}, kWhite, false, 1},  // black faded to 30% reads as a pale grey
      {kWhite, kWhite, false, 1},           // nothing but the text's own colour
  };
  for (const Case& c : cases) {
    ShownText text{"Entrar", 0, 0, 40, 12, c.text, c.large};
    Frame frame{c.background, c.text};
    EXPECT_EQ(ReviewLook({text}, frame).size(), c.faults)
        << c.text.r << " a" << c.text.a << " large " << c.large;
  }
}

TEST(LookCheck, TextsDrawnOverOneAnotherAreNamed) {
  Frame frame{kWhite, kBlack};
  ShownText a{"Enviando resposta", 0, 0, 100, 20, kBlack, false};
  ShownText apart{"Opção 1", 0, 22, 100, 20, kBlack, false};
  ShownText touching{"Opção 2", 0, 17, 100, 20, kBlack, false};  // a line's leading: 3 px
  ShownText over{"Acertou!", 50, 10, 100, 20, kBlack, false};
  EXPECT_TRUE(ReviewLook({a, apart}, frame).empty());
  EXPECT_TRUE(ReviewLook({a, touching}, frame).empty());
  auto faults = ReviewLook({a, over}, frame);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("Enviando resposta"), std::string::npos);
  EXPECT_NE(faults[0].find("Acertou!"), std::string::npos);
}

// A waiting message over its dimmed page: the dimmed texts are not read for contrast, but the
// message drawn over one of them is a fault; two dimmed texts are the page as it was.
TEST(LookCheck, AVeiledTextIsNotReadButATextOverItIsAFault) {
  Frame frame{kWhite, kGrey};
  ShownText message{"Enviando resposta", 0, 0, 100, 20, kBlack, false};
  ShownText option{"Opção 1", 10, 5, 100, 20, kGrey, false, true};
  ShownText statement{"Enunciado", 30, 8, 100, 20, kGrey, false, true};
  EXPECT_TRUE(ReviewLook({option}, frame).empty()) << "a faint veiled text is not a fault";
  EXPECT_TRUE(ReviewLook({option, statement}, frame).empty());
  auto faults = ReviewLook({message, option}, frame);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("overlap"), std::string::npos);
}
