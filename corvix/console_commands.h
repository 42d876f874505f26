#pragma once
// Typed command lines for debug consoles and scripted content: "Name word word" calls the
// operation registered as "Name" with its words converted to the operation's parameter types.
// C++ has no reflection, so each type declares its callable operations in a CommandType.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <utility>
#include <vector>

namespace Corvix {

// The name a parameter type shows in error texts and signatures ("Int32", "String", ...).
std::string CommandTypeName(std::type_index type);
void SetCommandTypeName(std::type_index type, std::string name);

struct CommandParameter {
  std::string name;
  std::type_index type;
  // The last parameter may take every remaining word, each converted as one element.
  bool variadic = false;
  std::type_index element = typeid(void);
};

struct CommandOperation {
  std::string name;
  std::vector<CommandParameter> parameters;
  bool shared = true;  // callable without an instance
  std::function<std::any(void* instance, std::vector<std::any>& args)> call;
};

// "Name param(Type) ..."
std::string SignatureLine(const CommandOperation& op);

// Marks the last parameter of an operation as a variable-length list of words.
template <typename T>
struct Rest {
  std::vector<T> values;
};

namespace detail {
template <typename T>
struct ParamInfo {
  static CommandParameter Make(std::string name) { return {std::move(name), typeid(T)}; }
  static T Take(std::any& a) { return a.has_value() ? std::any_cast<T>(a) : T{}; }
};
template <typename T>
struct ParamInfo<Rest<T>> {
  static CommandParameter Make(std::string name) {
    return {std::move(name), typeid(std::vector<T>), true, typeid(T)};
  }
  static Rest<T> Take(std::any& a) { return {std::any_cast<std::vector<T>>(a)}; }
};

template <typename R, typename Tuple, typename F, size_t... I>
std::any Invoke(F& f, std::vector<std::any>& args, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    f(ParamInfo<std::decay_t<std::tuple_element_t<I, Tuple>>>::Take(args[I])...);
    return {};
  } else {
    return std::any(f(ParamInfo<std::decay_t<std::tuple_element_t<I, Tuple>>>::Take(args[I])...));
  }
}

template <typename F>
struct Signature : Signature<decltype(&F::operator())> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};

template <typename Tuple, size_t... I>
std::vector<CommandParameter> Parameters(const std::vector<std::string>& names,
                                         std::index_sequence<I...>) {
  return {ParamInfo<std::decay_t<std::tuple_element_t<I, Tuple>>>::Make(
      I < names.size() ? names[I] : "arg" + std::to_string(I))...};
}
}  // namespace detail

// The operations callable by name on one type, with its base type's.
class CommandType {
 public:
  explicit CommandType(std::string name, const CommandType* base = nullptr)
      : name_(std::move(name)), base_(base) {}

  // The one CommandType of a C++ type.
  template <typename T>
  static CommandType& Of(std::string name = {}) {
    static CommandType type(name.empty() ? typeid(T).name() : name);
    return type;
  }

  const std::string& Name() const { return name_; }
  void Base(const CommandType* base) { base_ = base; }

  // A shared operation: a function or a lambda. Parameter names are for the signature line.
  template <typename F>
  CommandType& Shared(std::string name, F f, std::vector<std::string> names = {}) {
    using S = detail::Signature<std::decay_t<F>>;
    using Args = typename S::Args;
    constexpr size_t n = std::tuple_size_v<Args>;
    CommandOperation op{name, detail::Parameters<Args>(names, std::make_index_sequence<n>()), true,
                        nullptr};
    op.call = [f](void*, std::vector<std::any>& args) mutable {
      return detail::Invoke<typename S::Result, Args>(f, args, std::make_index_sequence<n>());
    };
    return Add(std::move(op));
  }

  // An instance operation: a member function of T.
  template <typename T, typename R, typename... A>
  CommandType& Member(std::string name, R (T::*method)(A...), std::vector<std::string> names = {}) {
    using Args = std::tuple<A...>;
    CommandOperation op{name, detail::Parameters<Args>(names, std::index_sequence_for<A...>()),
                        false, nullptr};
    op.call = [method](void* instance, std::vector<std::any>& args) {
      auto bound = [&](A... a) -> R { return (static_cast<T*>(instance)->*method)(a...); };
      return detail::Invoke<R, Args>(bound, args, std::index_sequence_for<A...>());
    };
    return Add(std::move(op));
  }

  // A readable text shown after an operation's signature when a call of it fails.
  CommandType& Help(const std::string& operation, std::string text);

  const CommandOperation* Find(std::string_view name) const;
  const std::string* FindHelp(std::string_view operation) const;
  void Remove(std::string_view name);
  // The operations' signature lines, in name order, the base type's after its own.
  std::string Listing() const;

 private:
  CommandType& Add(CommandOperation op);

  std::string name_;
  const CommandType* base_;
  std::map<std::string, CommandOperation, std::less<>> operations_;
  std::map<std::string, std::string, std::less<>> help_;
};

class CommandParser {
 public:
  // Turns one word into a value; false when the word does not read as the type.
  using Converter = std::function<bool(std::string_view word, std::any& value)>;

  explicit CommandParser(const CommandType& type);
  template <typename T>
  requires(!std::is_same_v<std::remove_const_t<T>, CommandType>) explicit CommandParser(T& instance)
      : CommandParser(CommandType::Of<T>()) {
    TargetInstance(&instance);
  }

  const CommandType* TargetType() const { return type_; }
  void TargetType(const CommandType& type) {
    type_ = &type;
    instance_ = nullptr;
  }
  void* TargetInstance() const { return instance_; }
  template <typename T>
  void TargetInstance(T* instance) {
    type_ = &CommandType::Of<T>();
    instance_ = instance;
  }

  std::string Error;
  std::any Result;
  std::map<std::type_index, Converter> converter;

  bool Parse(std::string_view command);
  bool Parse(std::string_view command, std::any& result);

 private:
  bool Convert(const CommandParameter& p, const std::vector<std::string>& words, size_t first,
               std::any& value, size_t index);
  bool Fail(const CommandOperation& op);

  const CommandType* type_;
  void* instance_ = nullptr;
};

// The commands of the in-game console: shared operations that every floor may add.
struct ConsoleCommands {
  static CommandType& Type();
};

}  // namespace Corvix
