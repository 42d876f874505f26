// Parsing and mapping a 1,000-row ranking reply (about 224 KB) into its records.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/json/json.h"
#include "net/api.h"

namespace {

// Builds one reply string outside the timed loop and reads it into a fresh record on each pass, so
// making and destroying the record count in the time. Row i carries place i, user id 100000 + i
// and score 99999 - i, so row 2 has score 99997. A pass that cannot be read, or that yields other
// than 1,000 rows, marks the run as an error.
std::string RankingReply(int rows) {
  std::string json = R"({"error_code":0,"message":"","data":[)";
  for (int i = 0; i < rows; ++i) {
    if (i) json += ",";
    const std::string n = std::to_string(i);
    json += R"({"place":)" + n + R"(,"user_id":)" + std::to_string(100000 + i) + R"(,"score":)" +
            std::to_string(99999 - i) + R"(,"combo":3,"experience":)" + std::to_string(40000 + i) +
            R"(,"level":0,"name":"Aluno Número )" + n + R"(","nickname":"Jogador)" + n +
            R"(","avatar_parts":"'12,4,7,0,3,9,1,2'","avatar_colors":"'0.52,0.31,0.93;)"
            R"(0.11,0.72,0.4'","is_king":false})";
  }
  return json + "]}";
}

void BM_RankingReplyIntoRecords(benchmark::State& state) {
  const std::string reply = RankingReply(1000);
  for (auto _ : state) {
    Zelkora::ApiZelkora::cdata<Zelkora::RankingCard> ranking;
    const bool ok = Engine::Json::Overwrite(reply, ranking);
    if (!ok || ranking.data.size() != 1000) state.SkipWithError("reply not read");
    // Keeps the optimiser from discarding the parsed records, which nothing reads after the size
    // check.
    benchmark::DoNotOptimize(ranking);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
  state.counters["reply_KB"] = static_cast<double>(reply.size()) / 1024;
}
BENCHMARK(BM_RankingReplyIntoRecords)->Unit(benchmark::kMillisecond);

}  // namespace
