/*
 * Runs text commands against registered operations. Parse splits the line at blanks, looks up the
 * first word along the chain of base types, checks the word count, converts the other words
 * through the converter map and invokes the stored callable with std::any arguments. Failures are
 * gathered as text in Error, to which Fail adds the operation's signature and help. Type names
 * come from one shared table that signatures and messages both use.
 */
#include "corvix/console_commands.h"

#include <charconv>
#include <exception>

namespace Corvix {

namespace {

// A function-local static is built on first use, so names can be added even during static
// initialization of other source files.
std::map<std::type_index, std::string>& TypeNames() {
  static std::map<std::type_index, std::string> names = {
      {typeid(std::string), "String"},
      {typeid(int), "Int32"},
      {typeid(float), "Single"},
      {typeid(bool), "Boolean"},
      {typeid(std::vector<int>), "Int32[]"},
      {typeid(std::vector<float>), "Single[]"},
      {typeid(std::vector<std::string>), "String[]"}};
  return names;
}

// Whole-word parses: "10x" is not an integer.
template <typename T>
bool ParseNumber(std::string_view word, T& out) {
  out = T{};
  if (word.empty()) return false;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  // Both checks are needed: ec reports a missing or out-of-range number, while ptr short of the
  // end reveals text left over after a valid number.
  if (ec != std::errc() || ptr != end) {
    out = T{};
    return false;
  }
  return true;
}

// The value is stored even when parsing fails, so the any holds a T either way; the casts in
// Convert depend on that.
template <typename T>
CommandParser::Converter Number() {
  return [](std::string_view word, std::any& value) {
    T v{};
    bool ok = ParseNumber(word, v);
    value = v;
    return ok;
  };
}

// An array is written as one word of comma-separated numbers ("1,2,3"); an empty word is none.
template <typename T>
CommandParser::Converter NumberList() {
  return [](std::string_view word, std::any& value) {
    std::vector<T> out;
    bool ok = true;
    while (!word.empty()) {
      size_t comma = word.find(',');
      T v{};
      // The parse stands left of && so that it runs even after an earlier item failed: "1,x,3"
      // gives 1, 0, 3 and ok ends false.
      ok = ParseNumber(word.substr(0, comma), v) && ok;
      out.push_back(v);
      if (comma == std::string_view::npos) break;
      word.remove_prefix(comma + 1);
      if (word.empty()) ok = false;  // a trailing comma
    }
    value = std::move(out);
    return ok;
  };
}

// Yields at least one word even for an empty command, which lets Parse read words[0] unchecked.
// Adjacent blanks are not merged: two blanks between a and b give an empty word that counts as a
// parameter.
std::vector<std::string> SplitAtBlanks(std::string_view command) {
  std::vector<std::string> words;
  size_t start = 0;
  while (true) {
    size_t blank = command.find(' ', start);
    // Without a further blank, npos - start exceeds what is left and substr cuts it at the end.
    words.emplace_back(command.substr(start, blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

}  // namespace

std::string CommandTypeName(std::type_index type) {
  auto it = TypeNames().find(type);
  return it != TypeNames().end() ? it->second : type.name();
}

void SetCommandTypeName(std::type_index type, std::string name) {
  TypeNames()[type] = std::move(name);
}

// The name is copied for the key because op, which carries it too, is moved into the map. An
// operation of the same name on this type is replaced.
CommandType& CommandType::Add(CommandOperation op) {
  std::string name = op.name;
  operations_.insert_or_assign(std::move(name), std::move(op));
  return *this;
}

CommandType& CommandType::Help(const std::string& operation, std::string text) {
  help_.insert_or_assign(operation + "_help", std::move(text));
  return *this;
}

// Walks from this type to its bases, so an operation here hides a base's of the same name. The
// chain must end in null, since a cycle would never finish on an unknown name.
const CommandOperation* CommandType::Find(std::string_view name) const {
  for (const CommandType* t = this; t; t = t->base_) {
    auto it = t->operations_.find(name);
    if (it != t->operations_.end()) return &it->second;
  }
  return nullptr;
}

// Searches separately from Find, so a derived type can supply its own help for an inherited
// operation.
const std::string* CommandType::FindHelp(std::string_view operation) const {
  std::string key = std::string(operation) + "_help";
  for (const CommandType* t = this; t; t = t->base_) {
    auto it = t->help_.find(key);
    if (it != t->help_.end()) return &it->second;
  }
  return nullptr;
}

// Affects this type alone; a base operation of the same name becomes reachable again.
void CommandType::Remove(std::string_view name) {
  if (auto it = operations_.find(name); it != operations_.end()) operations_.erase(it);
}

std::string CommandType::Listing() const {
  std::string out;
  for (const CommandType* t = this; t; t = t->base_)
    for (const auto& [name, op] : t->operations_) {
      if (!out.empty()) out += "\n";
      out += SignatureLine(op);
    }
  return out;
}

// A single parameter of a type not registered here, bool for example, needs its own entry in
// converter before its command can run.
CommandParser::CommandParser(const CommandType& type) : type_(&type) {
  converter[typeid(std::string)] = [](std::string_view word, std::any& value) {
    value = std::string(word);
    return true;
  };
  converter[typeid(int)] = Number<int>();
  converter[typeid(float)] = Number<float>();
  converter[typeid(std::vector<int>)] = NumberList<int>();
  converter[typeid(std::vector<float>)] = NumberList<float>();
}

bool CommandParser::Parse(std::string_view command, std::any& result) {
  bool ok = Parse(command);
  result = Result;
  return ok;
}

bool CommandParser::Parse(std::string_view command) {
  Error.clear();
  std::vector<std::string> words = SplitAtBlanks(command);
  const CommandOperation* op = type_->Find(words[0]);
  if (!op) {
    Error = "Method [" + words[0] + "] does not exist.";
    return false;
  }
  const auto& params = op->parameters;
  size_t given = words.size() - 1;
  bool variadic = !params.empty() && params.back().variadic;
  size_t fixed = variadic ? params.size() - 1 : params.size();
  // With one plain parameter and a variadic one, fixed is 1: a single word is accepted and leaves
  // the list empty, while no word at all is refused.
  if (variadic ? given < fixed : given != fixed) {
    Error = "Wrong number of parameters.";
    return Fail(*op);
  }
  if (!op->shared && !instance_) {
    Error = "Method [" + op->name + "] needs an instance.";
    return Fail(*op);
  }
  std::vector<std::any> args(params.size());
  // Each parameter is converted before Error is checked, so one reply lists all the bad words.
  // Word 0 is the operation name, hence i + 1.
  for (size_t i = 0; i < params.size(); i++) Convert(params[i], words, i + 1, args[i], i + 1);
  if (!Error.empty()) return Fail(*op);
  // Exceptions from the operation, and bad casts while its arguments are unpacked, become an error
  // text. Result is assigned only when the call returns.
  try {
    Result = op->call(instance_, args);
  } catch (const std::exception& e) {
    Error = "Method [" + op->name + "] failed: " + e.what();
    return Fail(*op);
  } catch (...) {
    Error = "Method [" + op->name + "] failed.";
    return Fail(*op);
  }
  return true;
}

// A word that does not convert adds to Error but still returns true, so Parse decides by Error and
// not by this result.
bool CommandParser::Convert(const CommandParameter& p, const std::vector<std::string>& words,
                            size_t first, std::any& value, size_t index) {
  auto missing = [&](std::type_index type) {
    Error += "Parameter " + std::to_string(index) + " has no converter for " +
             CommandTypeName(type) + ".\n";
    return false;
  };
  auto wrong = [&](size_t i, std::type_index type) {
    Error += "Parameter " + std::to_string(i) + " needs to be " + CommandTypeName(type) + ".\n";
  };
  if (!p.variadic) {
    auto it = converter.find(p.type);
    if (it == converter.end()) return missing(p.type);
    if (!it->second(words[first], value)) wrong(index, p.type);
    return true;
  }
  // The remaining words, each one element; only words that exist are read.
  auto it = converter.find(p.element);
  if (it == converter.end()) return missing(p.element);
  std::vector<std::any> elements;
  for (size_t w = first; w < words.size(); w++) {
    std::any element;
    if (!it->second(words[w], element)) wrong(w, p.element);
    elements.push_back(std::move(element));
  }
  // The list is handed over as a vector of its element type.
  if (p.element == typeid(int)) {
    // The casts run even after a bad word, so a converter must leave a value of the element type
    // when it returns false; std::any_cast throws otherwise.
    std::vector<int> list;
    for (auto& e : elements) list.push_back(std::any_cast<int>(e));
    value = std::move(list);
  } else if (p.element == typeid(float)) {
    std::vector<float> list;
    for (auto& e : elements) list.push_back(std::any_cast<float>(e));
    value = std::move(list);
  } else if (p.element == typeid(std::string)) {
    std::vector<std::string> list;
    for (auto& e : elements) list.push_back(std::any_cast<std::string>(e));
    value = std::move(list);
  } else {
    // A converter alone is not enough for a new element type: it also needs a branch above that
    // builds its vector.
    return missing(p.type);
  }
  return true;
}

std::string SignatureLine(const CommandOperation& op) {
  std::string line = op.name;
  for (const auto& p : op.parameters) line += " " + p.name + "(" + CommandTypeName(p.type) + ")";
  return line;
}

// Returns false in every case so that Parse can return the call directly.
bool CommandParser::Fail(const CommandOperation& op) {
  Error += "\n" + SignatureLine(op);
  if (const std::string* help = type_->FindHelp(op.name)) Error += "\n" + *help;
  return false;
}

// Built once, on the first call. The listing is made when help runs, so commands registered later
// appear too. The captured pointer stays valid because CommandType::Of returns a function-local
// static.
CommandType& ConsoleCommands::Type() {
  static CommandType& type = [&]() -> CommandType& {
    CommandType& t = CommandType::Of<ConsoleCommands>("Console");
    t.Shared("help", [tp = &t] { return tp->Listing(); });
    t.Help("help", "help: lists the console commands");
    return t;
  }();
  return type;
}

}  // namespace Corvix
