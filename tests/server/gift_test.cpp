// The GIFT reader: which questions it takes, which it lists as not taken, and which refuse the
// whole file, each with its line.
#include <gtest/gtest.h>

#include "server/gift.h"

namespace {

using Server::GiftBank;
using Server::ReadGift;

// Feeds short GIFT texts to ReadGift and checks the GiftBank that comes back. A text ends in one
// of three ways: questions in bank.questions, an entry with line and reason in bank.skipped, or an
// error with error_line and both lists empty. The tables drive loops that trace the current case,
// so a failure names its input. Line numbers start at 1 and count comments and blank lines.
struct Taken {
  const char* name;
  const char* gift;
  const char* text;
  std::vector<std::string> options;
  // Zero-based positions in options: a right answer written last of three gives {2}, and two
  // answers of weight 50 give {0, 1}.
  std::vector<int> correct;
};

TEST(GiftReader, TakesMultipleChoiceAndTrueFalse) {
  const Taken cases[] = {
      {"choice",
       "Capital do Brasil? {=Brasília ~Rio ~Salvador}",
       "Capital do Brasil?",
       {"Brasília", "Rio", "Salvador"},
       {0}},
      {"right answer last", "2+2? {~3 ~5 =4}", "2+2?", {"3", "5", "4"}, {2}},
      {"answers on lines",
       "Cor do céu?\n{\n~verde\n=azul # isso\n}",
       "Cor do céu?",
       {"verde", "azul"},
       {1}},
      {"title and format", "::Q1::[html]Quem? {=Ana ~Bia}", "Quem?", {"Ana", "Bia"}, {0}},
      {"weights", "Primos? {~%50%2 ~%50%3 ~%-100%4}", "Primos?", {"2", "3", "4"}, {0, 1}},
      {"escapes",
       "Quanto é 1\\=1? {=verdade \\~ sim ~não}",
       "Quanto é 1=1?",
       {"verdade ~ sim", "não"},
       {0}},
      {"missing word",
       "O Sol é {=uma estrela ~um planeta} do sistema.",
       "O Sol é _____ do sistema.",
       {"uma estrela", "um planeta"},
       {0}},
      {"true", "A Terra é redonda. {T}", "A Terra é redonda.", {"Verdadeiro", "Falso"}, {0}},
      {"TRUE with feedback",
       "Gelo é água? {TRUE#Sim}",
       "Gelo é água?",
       {"Verdadeiro", "Falso"},
       {0}},
      {"false",
       "O Sol gira em volta da Terra. {false}",
       "O Sol gira em volta da Terra.",
       {"Verdadeiro", "Falso"},
       {1}},
  };
  for (const Taken& c : cases) {
    SCOPED_TRACE(c.name);
    GiftBank bank = ReadGift(c.gift);
    // Fatal checks come first because the lines below index questions[0].
    ASSERT_EQ(bank.error, "");
    ASSERT_EQ(bank.questions.size(), 1u);
    EXPECT_TRUE(bank.skipped.empty());
    EXPECT_EQ(bank.questions[0].text, c.text);
    EXPECT_EQ(bank.questions[0].options, c.options);
    EXPECT_EQ(bank.questions[0].correct, c.correct);
    EXPECT_EQ(bank.questions[0].line, 1);
  }
}

TEST(GiftReader, ListsTheKindsItCannotTakeWithTheirLines) {
  // Questions start on the even lines from 4 to 18, with one blank line between them. Only the
  // last can be taken, so the skipped ones must not disturb what follows them.
  const std::string gift =
      "// comentário\n"
      "$CATEGORY: Ciências\n"
      "\n"
      "Escreva sobre a chuva. {}\n"
      "\n"
      "Quanto é 2+2? {#4}\n"
      "\n"
      "Capital da França? {=Paris =paris}\n"
      "\n"
      "Associe: {=gato -> mia =cão -> late =vaca -> muge}\n"
      "\n"
      "Só um texto de apresentação.\n"
      "\n"
      "Muitas: {=a ~b ~c ~d ~e ~f}\n"
      "\n"
      "Dois grupos {=a ~b} e {=c ~d}\n"
      "\n"
      "Fica? {=sim ~não}\n";
  GiftBank bank = ReadGift(gift);
  ASSERT_EQ(bank.error, "");
  ASSERT_EQ(bank.questions.size(), 1u);
  EXPECT_EQ(bank.questions[0].line, 18);
  std::vector<int> lines;
  for (const auto& s : bank.skipped) {
    lines.push_back(s.line);
    EXPECT_FALSE(s.reason.empty());
  }
  // An exact comparison, so it also fixes the order: skipped questions are listed as they stand in
  // the file.
  EXPECT_EQ(lines, (std::vector<int>{4, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(bank.skipped[0].reason, "pergunta dissertativa");
  EXPECT_EQ(bank.skipped[3].reason, "pergunta de associação");
}

TEST(GiftReader, AMalformedQuestionRefusesTheWholeFile) {
  struct Malformed {
    const char* gift;
    int line;
  };
  const Malformed cases[] = {
      {"Boa? {=sim ~não}\n\nSem fim {=a ~b\n", 3},
      {"Boa? {=sim ~não}\n\n// nota\n\nNenhuma certa? {~a ~b}\n", 5},
      {"Texto antes? {talvez =a ~b}", 1},
      {"{=a ~b}", 1},
      {"Uma só? {~a}", 1},
      {"Vazia? {=a ~ }", 1},
      {"Chaves {=a {~b}}", 1},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.gift);
    GiftBank bank = ReadGift(c.gift);
    EXPECT_FALSE(bank.error.empty());
    EXPECT_EQ(bank.error_line, c.line);
    EXPECT_TRUE(bank.questions.empty()) << "nothing half-read";
    EXPECT_TRUE(bank.skipped.empty());
  }
}

TEST(GiftReader, ReadsWindowsLinesAndAByteOrderMark) {
  // A hex escape swallows any hex digits after it. The P of "Primeira" ends \xBF here; a text
  // starting with A to F or a digit would change the mark.
  GiftBank bank = ReadGift("\xEF\xBB\xBFPrimeira? {T}\r\n\r\nSegunda? {=a ~b}\r\n");
  ASSERT_EQ(bank.error, "");
  ASSERT_EQ(bank.questions.size(), 2u);
  EXPECT_EQ(bank.questions[0].text, "Primeira?");
  EXPECT_EQ(bank.questions[1].line, 3);
  EXPECT_EQ(bank.questions[1].options, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ReadGift("").questions.empty());
}

}  // namespace
