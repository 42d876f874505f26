/*
 * Tests the parser that turns a text line into a call on a C++ object. TargetType registers the
 * operations of two small classes once, and the parser splits a command at blanks, finds the
 * operation by its first word, converts the other words to the parameter types and stores the
 * outcome in a std::any. Tables of commands cover the results and the exact error texts, which
 * carry the signature and any help. The last tests cover a parser without an instance and
 * converters added by the caller.
 */
#include "corvix/console_commands.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

namespace {

using Corvix::CommandParser;
using Corvix::CommandType;
using Corvix::Rest;

struct Opaque {};  // a parameter type no converter reads

// Ping is registered on this type alone, so calling it on a Target shows that lookup goes on to
// the base type.
struct BaseTarget {
  int calls = 0;
  int Ping() { return ++calls; }
};

// Each operation stands for another parameter shape: plain values, a comma-separated list, a
// trailing Rest that takes the remaining words, a type without a converter, and a body that
// throws.
struct Target : BaseTarget {
  int healed = 0;
  // Returns the running total, so results depend on the earlier commands sent to the same target.
  int Heal(int amount) { return healed += amount; }
  std::string Greet(std::string name, float times) {
    return name + ":" + std::to_string(static_cast<int>(times * 10));
  }
  int Sum(std::vector<int> values) { return std::accumulate(values.begin(), values.end(), 0); }
  float Scale(float factor, Rest<float> values) {
    float total = 0;
    for (float v : values.values) total += v * factor;
    return total;
  }
  int Count(std::string label, Rest<int> values) {
    return static_cast<int>(label.size() + values.values.size());
  }
  void Take(Opaque) {}
  int Explode(int) { throw std::runtime_error("boom"); }
};

CommandType& TargetType() {
  // The initializer of a function-local static runs once per process, so calling this from each
  // SetUp does not register the operations again.
  static bool once = [] {
    CommandType::Of<BaseTarget>("BaseTarget").Member("Ping", &BaseTarget::Ping);
    CommandType& t = CommandType::Of<Target>("Target");
    // Without this link a Target would not offer Ping.
    t.Base(&CommandType::Of<BaseTarget>());
    t.Member("Heal", &Target::Heal, {"amount"})
        .Member("Greet", &Target::Greet, {"name", "times"})
        .Member("Sum", &Target::Sum, {"values"})
        .Member("Scale", &Target::Scale, {"factor", "values"})
        .Member("Count", &Target::Count, {"label", "values"})
        .Member("Take", &Target::Take, {"thing"})
        .Member("Explode", &Target::Explode, {"n"})
        .Shared("Twice", [](int n) { return n * 2; }, {"n"})
        .Help("Heal", "Heal <amount>: adds health");
    return true;
  }();
  (void)once;
  return CommandType::Of<Target>();
}

// The result is checked by a function because std::any has no equality and each command returns
// its own type.
struct Success {
  const char* command;
  std::function<bool(const std::any&)> result;
};

class Parser : public ::testing::Test {
 protected:
  void SetUp() override { TargetType(); }
  // Declared before the parser that is built from it, since members are initialized in the order
  // of declaration.
  Target target;
  CommandParser parser{target};
};

TEST_F(Parser, CallsTheOperationWithConvertedWords) {
  // The rows share one target and run in order: Heal 10 gives 10, then Heal -3 gives 7. "Sum "
  // ends in a blank, so its one word is empty and reads as an empty list. Scale 2 1 2.5 is 1 x 2 +
  // 2.5 x 2 = 7.
  const Success cases[] = {
      {"Heal 10", [](const std::any& r) { return std::any_cast<int>(r) == 10; }},
      {"Heal -3", [](const std::any& r) { return std::any_cast<int>(r) == 7; }},
      {"Greet Ana 1.5",
       [](const std::any& r) { return std::any_cast<std::string>(r) == "Ana:15"; }},
      {"Sum 1,2,3", [](const std::any& r) { return std::any_cast<int>(r) == 6; }},
      {"Sum ", [](const std::any& r) { return std::any_cast<int>(r) == 0; }},
      {"Scale 2 1 2.5", [](const std::any& r) { return std::any_cast<float>(r) == 7.0f; }},
      {"Scale 2", [](const std::any& r) { return std::any_cast<float>(r) == 0.0f; }},
      {"Count ab 1 2 3", [](const std::any& r) { return std::any_cast<int>(r) == 5; }},
      {"Ping", [](const std::any& r) { return std::any_cast<int>(r) == 1; }},  // a base's
      {"Twice 21", [](const std::any& r) { return std::any_cast<int>(r) == 42; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::any result;
    ASSERT_TRUE(parser.Parse(c.command, result)) << parser.Error;
    EXPECT_TRUE(parser.Error.empty());
    EXPECT_TRUE(c.result(result));
  }
  EXPECT_EQ(target.healed, 7);
}

TEST_F(Parser, FailuresGiveTheErrorTextSignatureAndHelp) {
  // A wrong word count is reported at once, while conversion errors are collected, one line per
  // bad word, as Scale 1 2 y z shows. An empty word reads as an empty list, but the empty item
  // after the comma in "Sum 1," is an error.
  const std::pair<std::string, std::string> cases[] = {
      {"Heal ten",
       "Parameter 1 needs to be Int32.\n\nHeal amount(Int32)\nHeal <amount>: adds health"},
      {"Heal", "Wrong number of parameters.\nHeal amount(Int32)\nHeal <amount>: adds health"},
      // Two blanks make an empty third word.
      {"Heal  10", "Wrong number of parameters.\nHeal amount(Int32)\nHeal <amount>: adds health"},
      {"Heal 10x",
       "Parameter 1 needs to be Int32.\n\nHeal amount(Int32)\nHeal <amount>: adds health"},
      {"Fly 3", "Method [Fly] does not exist."},
      {"", "Method [] does not exist."},
      {"Greet Ana x", "Parameter 2 needs to be Single.\n\nGreet name(String) times(Single)"},
      {"Sum 1,x", "Parameter 1 needs to be Int32[].\n\nSum values(Int32[])"},
      {"Sum 1,", "Parameter 1 needs to be Int32[].\n\nSum values(Int32[])"},
      {"Scale", "Wrong number of parameters.\nScale factor(Single) values(Single[])"},
      {"Scale 1 2 y z",
       "Parameter 3 needs to be Single.\nParameter 4 needs to be Single.\n\n"
       "Scale factor(Single) values(Single[])"},
      {"Take x", "Parameter 1 has no converter for " + Corvix::CommandTypeName(typeid(Opaque)) +
                     ".\n\nTake thing(" + Corvix::CommandTypeName(typeid(Opaque)) + ")"},
      {"Explode 1", "Method [Explode] failed: boom\nExplode n(Int32)"},
  };
  for (const auto& [command, error] : cases) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(parser.Parse(command));
    EXPECT_EQ(parser.Error, error);
  }
  // No failed command reached Heal: the words are converted before the operation is called.
  EXPECT_EQ(target.healed, 0);
  // A later success clears the error.
  EXPECT_TRUE(parser.Parse("Heal 1"));
  EXPECT_EQ(parser.Error, "");
}

TEST_F(Parser, InstanceOperationsNeedAnInstance) {
  // Built from the type alone, this parser can run only Shared operations such as Twice.
  CommandParser shared(CommandType::Of<Target>());
  EXPECT_FALSE(shared.Parse("Heal 1"));
  // The 35 characters cover the whole message, the line break and the start of the signature.
  EXPECT_EQ(shared.Error.substr(0, 35), "Method [Heal] needs an instance.\nHe");
  EXPECT_TRUE(shared.Parse("Twice 2"));
  EXPECT_EQ(std::any_cast<int>(shared.Result), 4);
  // Setting the type drops the instance.
  parser.TargetType(CommandType::Of<Target>());
  EXPECT_EQ(parser.TargetInstance(), nullptr);
}

TEST_F(Parser, CallersMayAddConverters) {
  // The return value decides whether the word is accepted; a false one gives the usual conversion
  // error even though v has been set.
  parser.converter[typeid(Opaque)] = [](std::string_view w, std::any& v) {
    v = Opaque{};
    return w == "ok";
  };
  EXPECT_TRUE(parser.Parse("Take ok"));
  EXPECT_FALSE(parser.Parse("Take no"));
  EXPECT_EQ(parser.Error.substr(0, 22), "Parameter 1 needs to b");
}

}  // namespace
