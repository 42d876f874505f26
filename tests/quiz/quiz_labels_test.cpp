// The quiz pages' labels against the font they are drawn in: a character DejaVu Sans lacks shows
// as a box (as the full page's picture button once did).

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/sdl/text_render.h"
#include "support/game_stand_in_test.h"

namespace {

// The code points of a UTF-8 text; a malformed byte counts as U+FFFD.
std::vector<uint32_t> CodePoints(std::string_view text) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + size_t(extra) >= text.size()) {
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) point = (point << 6) | (text[i + k] & 0x3F);
    points.push_back(point);
    i += size_t(extra) + 1;
  }
  return points;
}

class QuizLabels : public QuizTests::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    ASSERT_EQ(TTF_Init(), 0);
    ASSERT_TRUE(fonts_.FindDefault()) << "DejaVu Sans is not installed";
  }
  void TearDown() override {
    fonts_.Clear();
    TTF_Quit();
    StandInTest::TearDown();
  }
  Engine::FontCache fonts_;
};

TEST_F(QuizLabels, EveryLabelOfBothQuizPagesIsInTheFont) {
  TTF_Font* font = fonts_.Get("", 30, false, false);
  ASSERT_NE(font, nullptr);
  for (const char* name : {"Quiz", "QuizCompacto"}) {
    Engine::GameObject* page = Page(name);
    ASSERT_NE(page, nullptr) << name;
    size_t labels = 0;
    for (const Engine::Text* text : page->GetComponentsInChildren<Engine::Text>(true)) {
      labels += text->text.empty() ? 0 : 1;
      for (uint32_t point : CodePoints(text->text))
        EXPECT_TRUE(point < 0x20 || TTF_GlyphIsProvided32(font, point))
            << text->gameObject()->Path() << " shows U+" << std::hex << point;
    }
    EXPECT_GT(labels, 5u) << name;  // the page's labels were looked at
  }
}

}  // namespace
