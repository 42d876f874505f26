/*
 * Builds a question's options; each keeps its answer bit through the shuffle, so opt3 stays 8
 * wherever it is shown.
 */
#include "net/records.h"

#include <array>

#include "corvix/collections.h"

namespace Zelkora {

void Question::ConvertOptionsToArray() {
  const std::array<const std::string*, kOptionCount> texts{&opt0, &opt1, &opt2, &opt3, &opt4};
  options.assign(kOptionCount, {});
  for (int k = 0; k < kOptionCount; ++k) options[k] = Option{k, 1 << k, *texts[k]};
  Corvix::Extensions::Shuffle(options);
}

}  // namespace Zelkora
