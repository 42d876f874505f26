#pragma once
// Reads an "application/x-www-form-urlencoded" body (or a query string) into a form: pairs
// separated by '&', '+' as a space, %XX escapes. The first value of a repeated key wins, a
// malformed escape is kept as written, and nothing in the text can make it fail.

#include <string_view>

#include "server/api.h"

namespace Server {

Form ParseUrlEncodedForm(std::string_view text);

}  // namespace Server
