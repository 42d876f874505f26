#pragma once
// Question banks in the GIFT text format other school platforms export. Multiple choice
// (one or several right answers) and true/false questions are taken; every other kind is listed
// with its line; a question that cannot be read at all refuses the whole file.

#include <string>
#include <string_view>
#include <vector>

namespace Server {

struct GiftQuestion {
  int line = 0;
  std::string text;
  std::vector<std::string> options;
  std::vector<int> correct;  // indexes into options
};

struct GiftSkipped {
  int line = 0;
  std::string reason;  // in Portuguese
};

struct GiftBank {
  std::string error;  // empty when the file was read; otherwise at error_line
  int error_line = 0;
  std::vector<GiftQuestion> questions;
  std::vector<GiftSkipped> skipped;
};

// The game shows at most this many options.
constexpr size_t kGiftMostOptions = 5;

GiftBank ReadGift(std::string_view text);

}  // namespace Server
