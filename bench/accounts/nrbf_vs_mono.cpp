// Loading the known-accounts file of 100 players: our MS-NRBF reader with the records' decoding
// beside .NET's BinaryFormatter under mono reading the same bytes, in one run. The mono figure
// is the mean of 200 loads after 200 warm-up loads (bench/accounts/time_users.cs); skipped
// where mono is not installed (Debian package mono-mcs).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "accounts/user_data.h"
#include "accounts/user_info.h"

namespace {

using Zelkora::UserData;
using Zelkora::UserInfo;

// Builds the same records on each call, so both benchmarks read identical bytes although each
// encodes its own copy.
std::vector<uint8_t> HundredPlayers() {
  std::vector<UserInfo> records;
  for (int i = 0; i < 100; ++i) {
    UserInfo u;
    u.id = 1000 + i;
    u.email = "aluno" + std::to_string(i) + "@escola.demo";
    u.nickname = "Jogador " + std::to_string(i);
    u.username = "aluno" + std::to_string(i);
    u.experience = 100 * i;
    u.unlocked_elements = "1,4";
    u.health_date = "2026-03-01 10:20:30";
    u.hunt_time = "00:15:00";
    // Called once the text fields are filled in; the inventory items are added after it.
    ParseValues(u);
    u.inventory.Add(1, 2);
    u.inventory.Add(7, 3);
    records.push_back(u);
  }
  return UserData::Encode(0, records);
}

void BM_ZelkoraReader(benchmark::State& state) {
  const std::vector<uint8_t> bytes = HundredPlayers();
  for (auto _ : state) {
    // Fresh for each iteration, so every load starts from an empty vector, and growing and freeing
    // it count in the measured time.
    int last = 0;
    std::vector<UserInfo> records;
    std::string error = UserData::Decode(bytes, last, records);
    // The size check also catches a decode that reports no error but returns fewer records.
    if (!error.empty() || records.size() != 100) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ZelkoraReader)->Unit(benchmark::kMicrosecond);

void BM_MonoBinaryFormatter(benchmark::State& state) {
  // Both are needed: mcs compiles the C# sources and mono runs the result. The shell returns
  // nonzero if either is absent.
  if (std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") != 0)
    return state.SkipWithError("mono or mcs is not installed");
  const auto dir = std::filesystem::temp_directory_path() / "zelkora-nrbf-vs-mono";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / UserData::kFileName).string();
  const std::vector<uint8_t> bytes = HundredPlayers();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before mono opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // mcs names the assembly after its output file, and BinaryFormatter looks types up by assembly
  // name, so this file name matters.
  const std::string exe = (dir / "Assembly-CSharp.exe").string();
  const std::string build = "mcs -nologo -main:Zelkora.TimeUsers -out:" + exe +
                            " " ZELKORA_SOURCE_DIR
                            "/tests/accounts/read_users.cs " ZELKORA_SOURCE_DIR
                            "/bench/accounts/time_users.cs >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0) return state.SkipWithError("mcs failed");
  for (auto _ : state) {
    const std::string out = (dir / "mono.txt").string();
    // The program's standard output goes to a text file, from which the mean is read back below.
    if (std::system(("mono " + exe + " " + file + " 200 > " + out).c_str()) != 0)
      return state.SkipWithError("mono failed");
    double micros = 0;
    std::ifstream(out) >> micros;
    // The program reports microseconds and SetIterationTime takes seconds: 250 becomes 0.00025.
    state.SetIterationTime(micros / 1e6);
  }
  std::filesystem::remove_all(dir);
}
// Manual time leaves the start of the mono process out of the figure. Three iterations are enough
// because each one runs the whole series of loads.
BENCHMARK(BM_MonoBinaryFormatter)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
