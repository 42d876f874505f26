/*
 * Turns GIFT quiz text into multiple-choice questions. Blocks cuts the text into one block per
 * question with its line number, ReadQuestion sorts each block into taken, skipped or malformed,
 * and ReadGift gathers the results in file order. A kind of question the game does not take is
 * skipped with a reason, while a malformed one empties the whole bank and leaves just the error.
 * Backslash escapes stay in place until the braces and answer marks have been found, and Unescape
 * removes them last.
 */
#include "server/gift.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace Server {
namespace {

constexpr size_t kLongestText = 4000;

// `line` is the 1-based number of the block's first line.
struct Block {
  int line = 0;
  std::string text;
};

std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Questions are separated by blank lines; comment lines and category lines are left out.
std::vector<Block> Blocks(std::string_view text) {
  std::vector<Block> blocks;
  bool open = false;
  int number = 0;
  size_t start = 0;
  // The <= lets the piece after the last newline through; start then becomes size + 1 and ends the
  // loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    ++number;
    start = end + 1;
    // Drops a UTF-8 byte order mark, which would otherwise hide a comment or category at the start
    // of the first line.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = Trim(line.substr(3));
    // Leaves `open` as it is, so a comment inside a question does not cut it in two; the line
    // still counts in `number`.
    if (line.rfind("//", 0) == 0) continue;
    if (line.empty() || line.rfind("$CATEGORY:", 0) == 0) {
      open = false;
      continue;
    }
    if (!open) blocks.push_back({number, ""});
    open = true;
    blocks.back().text += (blocks.back().text.empty() ? "" : "\n") + line;
  }
  return blocks;
}

// The first position of `c` at or after `from` that no backslash escapes.
size_t FindPlain(const std::string& text, char c, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i) {
    // Skips the backslash together with the character after it, so in \\= the pair is an escaped
    // backslash and the '=' is found.
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == c) return i;
  }
  return std::string::npos;
}

// Backslash-n becomes a line break, any other escaped character stands for itself, and a lone
// backslash at the end is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return Trim(out);
}

// "::title::" and a "[html]"-like format before the question's text are dropped.
std::string StripLead(std::string text) {
  text = Trim(text);
  if (text.rfind("::", 0) == 0) {
    size_t close = text.find("::", 2);
    if (close != std::string::npos) text = Trim(text.substr(close + 2));
  }
  if (!text.empty() && text.front() == '[') {
    // Limits the format name to 10 characters between the brackets, so a longer bracketed phrase
    // stays in the question. An escaped \[ is kept too, because this runs before Unescape.
    size_t close = text.find(']');
    if (close != std::string::npos && close < 12) text = Trim(text.substr(close + 1));
  }
  return text;
}

struct Answer {
  bool right = false;
  std::string text;
};

// Splits "=a ~b ~%50%c" into its answers; false when text stands before the first mark.
bool SplitAnswers(const std::string& body, std::vector<Answer>& out, bool& matching) {
  // First pass: the positions of unescaped marks. The second pass takes the text from each mark up
  // to the next one.
  std::vector<size_t> marks;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      ++i;
      continue;
    }
    if (body[i] == '=' || body[i] == '~') marks.push_back(i);
  }
  if (marks.empty() || !Trim(body.substr(0, marks.front())).empty()) return false;
  for (size_t m = 0; m < marks.size(); ++m) {
    size_t from = marks[m] + 1;
    size_t to = m + 1 < marks.size() ? marks[m + 1] : body.size();
    std::string raw = body.substr(from, to - from);
    if (raw.find("->") != std::string::npos) matching = true;
    raw = raw.substr(0, FindPlain(raw, '#'));  // feedback is not shown in the game
    bool right = body[marks[m]] == '=';
    raw = Trim(raw);
    // A weight overrides the mark: "~%50%c" is a right answer "c" because 50 > 0, and "~%-50%c" is
    // a wrong one.
    if (raw.size() > 2 && raw.front() == '%') {
      size_t close = raw.find('%', 1);
      if (close != std::string::npos) {
        right = std::atof(raw.substr(1, close - 1).c_str()) > 0;
        raw = raw.substr(close + 1);
      }
    }
    out.push_back({right, Unescape(raw)});
  }
  return true;
}

// Ignores case and any feedback after '#'. No value means the body is something else and
// ReadQuestion goes on to the other kinds.
std::optional<bool> TrueFalse(const std::string& body) {
  std::string word = Trim(body.substr(0, FindPlain(body, '#')));
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (word == "T" || word == "TRUE") return true;
  if (word == "F" || word == "FALSE") return false;
  return std::nullopt;
}

// One question: taken, skipped (a reason) or malformed (an error); both texts in Portuguese.
struct Outcome {
  std::string error;
  std::string skipped;
  GiftQuestion question;
};

// The order of the tests matters: the braces first, then the question's text, then the kinds of
// answer that SplitAnswers would refuse or misread, and the marked list last.
Outcome ReadQuestion(const Block& block) {
  Outcome out;
  out.question.line = block.line;
  const std::string& text = block.text;
  size_t open = FindPlain(text, '{');
  if (open == std::string::npos) {
    out.skipped = "texto sem respostas (descrição)";
    return out;
  }
  size_t close = FindPlain(text, '}', open + 1);
  if (close == std::string::npos) return {"falta fechar a chave '{' das respostas", "", {}};
  const std::string body = text.substr(open + 1, close - open - 1);
  if (FindPlain(body, '{') != std::string::npos) return {"chave '{' dentro das respostas", "", {}};
  const std::string after = Trim(text.substr(close + 1));
  if (FindPlain(after, '{') != std::string::npos) {
    out.skipped = "pergunta com mais de um grupo de respostas";
    return out;
  }
  std::string question = Unescape(StripLead(text.substr(0, open)));
  // Text after the braces turns them into a gap: "O céu é {=azul ~verde} hoje" becomes "O céu é
  // _____ hoje".
  if (!after.empty()) question += " _____ " + Unescape(after);
  question = Trim(question);
  if (question.empty()) return {"pergunta sem texto", "", {}};
  if (question.size() > kLongestText) return {"texto da pergunta longo demais", "", {}};
  out.question.text = question;
  const std::string answers = Trim(body);
  if (answers.empty()) {
    out.skipped = "pergunta dissertativa";
    return out;
  }
  // Must come before SplitAnswers: a body like "#3" has no answer mark and would be reported as
  // malformed, ending the whole import.
  if (answers.front() == '#') {
    out.skipped = "pergunta numérica";
    return out;
  }
  if (auto value = TrueFalse(answers)) {
    out.question.options = {"Verdadeiro", "Falso"};
    // Indexes into the two options above: 0 for true, 1 for false.
    out.question.correct = {*value ? 0 : 1};
    return out;
  }
  std::vector<Answer> list;
  bool matching = false;
  if (!SplitAnswers(answers, list, matching))
    return {"respostas devem começar com = (certa) ou ~ (errada)", "", {}};
  if (matching) {
    out.skipped = "pergunta de associação";
    return out;
  }
  // With '=' marks alone there are no wrong choices to show, so it is a typed-answer question.
  const bool any_wrong = answers.find('~') != std::string::npos;
  if (!any_wrong) {
    out.skipped = "pergunta de resposta curta";
    return out;
  }
  for (const Answer& a : list) {
    if (a.text.empty()) return {"alternativa vazia", "", {}};
    if (a.text.size() > kLongestText) return {"alternativa longa demais", "", {}};
    // The index is taken before the option is added, so "~a =b ~c" records 1. Several right
    // answers are allowed.
    if (a.right) out.question.correct.push_back(static_cast<int>(out.question.options.size()));
    out.question.options.push_back(a.text);
  }
  if (out.question.options.size() < 2) return {"são precisas pelo menos duas alternativas", "", {}};
  if (out.question.correct.empty()) return {"nenhuma alternativa certa (=)", "", {}};
  // Tested after the checks for errors, so a question with too many options and no right one is
  // still an error.
  if (out.question.options.size() > kGiftMostOptions) {
    out.skipped = "mais de 5 alternativas";
    out.question = {};
  }
  return out;
}

}  // namespace

GiftBank ReadGift(std::string_view text) {
  GiftBank bank;
  for (const Block& block : Blocks(text)) {
    Outcome outcome = ReadQuestion(block);
    if (!outcome.error.empty()) {
      // The line reported is where the question starts, which may be above the faulty one.
      // Questions already read are dropped, so the caller gets the whole bank or none of it.
      bank.error = outcome.error;
      bank.error_line = block.line;
      bank.questions.clear();
      bank.skipped.clear();
      return bank;
    }
    if (!outcome.skipped.empty())
      bank.skipped.push_back({block.line, outcome.skipped});
    else
      bank.questions.push_back(std::move(outcome.question));
  }
  return bank;
}

}  // namespace Server
