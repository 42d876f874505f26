/*
 * Turns persistable objects into binary-formatter streams and back, with one file open at a time.
 * When writing, each object's Persist feeds Put, WriteObject completes the object in the record's
 * graph, and Append encodes that graph onto a memory buffer that reaches the disk only in Close.
 * When reading, Read loads the whole file, Next takes one record per call from the buffer, and
 * Finish decides whether the decoded value counts. Errors inside a record gather in its State,
 * where the first one is kept, and pass to the shared error text when the record ends.
 */
#include "corvix/serializer.h"

#include <fcntl.h>
#include <unistd.h>

#include <unordered_map>

#include "engine/core/log.h"
#include "engine/nrbf/reader.h"
#include "engine/nrbf/writer.h"
#include "engine/storage/data_folder.h"

namespace Corvix {

namespace Nrbf = Engine::Nrbf;

// Serves a single record, shared by the archives of its objects. Identity is kept within that
// record only: an object serialized in two records comes back as two objects.
struct Archive::State {
  Nrbf::Graph graph;
  std::string error;
  // Writing: objects already in the graph, member lists of the objects being built, layouts.
  std::unordered_map<const void*, Nrbf::Ref> written;
  std::unordered_map<uint32_t, std::vector<Nrbf::MemberInfo>> building;
  std::unordered_map<std::string, std::shared_ptr<const Nrbf::ClassLayout>> layouts;
  // Reading: the object made for each stored object, with its type name.
  std::unordered_map<uint32_t, std::pair<std::shared_ptr<void>, std::string>> read;
  int depth = 0;
};

namespace {

constexpr int kMaxDepth = 512;  // nested objects read from a file (a hostile chain stops here)
constexpr const char* kNullRecord = "Corvix.Serializer+Null";

struct Global {
  enum class Mode { None, Writing, Reading } mode = Mode::None;
  std::string path;
  std::vector<uint8_t> buffer;
  size_t offset = 0;
  std::string error;
};

Global& G() {
  static Global global;
  return global;
}

// Returns false so that callers can fail in one statement. A later success does not clear the
// text, so Error() is meaningful only after a call that failed.
bool Fail(std::string message) {
  Engine::LogError("Serializer: " + message);
  G().error = std::move(message);
  return false;
}

std::string ClassName(const Nrbf::Graph& graph, const Nrbf::Value& value) {
  const Nrbf::ClassObject* object = graph.ClassAt(value);
  if (object && object->layout) return object->layout->name;
  if (graph.StringAt(value)) return "a text";
  Nrbf::PrimitiveType type = Nrbf::PrimitiveOf(value);
  if (type != Nrbf::PrimitiveType::None)
    return "a value of type " + std::string(Nrbf::PrimitiveName(type));
  return graph.ArrayAt(value) ? "an array" : "a null or unknown value";
}

}  // namespace

// Extends the member list and the value list together, so that entry i of one describes entry i of
// the other. The root archive has no object to extend; its value goes in through SetRoot.
void Archive::Put(std::string_view name, Nrbf::TypeInfo type, Nrbf::Value value) {
  if (object_ == Archive::kRoot) return;
  state_.building[object_].push_back({std::string(name), std::move(type)});
  std::get<Nrbf::ClassObject>(state_.graph.objects[object_].body)
      .values.push_back(std::move(value));
}

const Nrbf::Value* Archive::Get(std::string_view name) const {
  if (object_ == Archive::kRoot) return nullptr;
  return state_.graph.Member(Nrbf::Ref{object_}, name);
}

void Archive::Fail(std::string_view member) {
  if (!state_.error.empty()) return;
  state_.error = "member \"" + std::string(member) + "\" of " +
                 ClassName(state_.graph, Nrbf::Ref{object_}) + " holds another type";
}

Nrbf::Value Archive::AddArray(Nrbf::TypeInfo element, std::vector<Nrbf::Value> items) {
  return state_.graph.AddArray(std::move(element), std::move(items));
}

const std::vector<Nrbf::Value>* Archive::ArrayItems(const Nrbf::Value& value) const {
  const Nrbf::ArrayObject* array = state_.graph.ArrayAt(value);
  return array ? &array->items : nullptr;
}

const std::string* Archive::Text(const Nrbf::Value& value) const {
  return state_.graph.StringAt(value);
}

Nrbf::Value Archive::WriteObject(const void* identity, std::string_view typeName,
                                 Persistable& object) {
  if (identity) {
    if (auto it = state_.written.find(identity); it != state_.written.end()) return it->second;
  }
  // The reference is recorded before Persist runs. If A holds B and B points back to A, encoding B
  // finds A in the written map and stores a reference instead of recursing without end.
  Nrbf::Ref ref = state_.graph.AddClass(nullptr, {}, identity == nullptr);
  if (identity) state_.written.emplace(identity, ref);
  state_.building[ref.index];
  Archive members(state_, ref.index, true);
  object.Persist(members);
  auto& layout = state_.layouts[std::string(typeName)];
  auto& built = state_.building[ref.index];
  // The first object of a type fixes the layout the others share. If it persisted hp and name and
  // a later one only hp, the later values would not fit that layout, so the record fails.
  if (!layout) {
    auto fresh = std::make_shared<Nrbf::ClassLayout>();
    fresh->name = typeName;
    fresh->library = "Zelkora";
    fresh->members = std::move(built);
    layout = std::move(fresh);
  } else if (layout->members != built && state_.error.empty()) {
    state_.error = "objects of " + std::string(typeName) + " persist different members";
  }
  state_.building.erase(ref.index);
  std::get<Nrbf::ClassObject>(state_.graph.objects[ref.index].body).layout = layout;
  return ref;
}

// A null result has two meanings. With wrongType still false the object has not been read yet and
// the caller goes on to read it; with wrongType true the caller must refuse the value, since it
// would cast the untyped pointer to the wrong class.
std::shared_ptr<void> Archive::Known(const Nrbf::Value& value, std::string_view typeName,
                                     bool& wrongType) const {
  const auto* ref = std::get_if<Nrbf::Ref>(&value);
  if (!ref) return nullptr;
  auto it = state_.read.find(ref->index);
  if (it == state_.read.end()) return nullptr;
  wrongType = it->second.second != typeName;
  return wrongType ? nullptr : it->second.first;
}

bool Archive::ReadObject(const Nrbf::Value& value, std::string_view typeName,
                         std::shared_ptr<void> identity, Persistable& object) {
  const Nrbf::ClassObject* stored = state_.graph.ClassAt(value);
  if (!stored || !stored->layout || stored->layout->name != typeName) {
    if (state_.error.empty()) {
      state_.error = "found " + ClassName(state_.graph, value) + " where " + std::string(typeName) +
                     " was expected";
    }
    return false;
  }
  // Depth counts the calls still running, so 512 nested objects pass and the 513th is refused.
  if (state_.depth >= kMaxDepth) {
    if (state_.error.empty()) state_.error = "objects nested too deeply";
    return false;
  }
  uint32_t index = std::get<Nrbf::Ref>(value).index;
  // Remembered before the members are read, so that a child's back reference finds this object
  // rather than making a second one.
  if (identity) state_.read[index] = {std::move(identity), std::string(typeName)};
  Archive members(state_, index, false);
  ++state_.depth;
  object.Persist(members);
  --state_.depth;
  return state_.error.empty();
}

const Nrbf::Value& Serializer::Decoding::RootValue() const {
  return state->graph.root;
}

std::shared_ptr<Archive::State> Serializer::NewState() {
  return std::make_shared<Archive::State>();
}

void Serializer::SetRoot(Archive::State& state, Nrbf::Value root) {
  // A null root is stored as a memberless object of a marker class, which Next turns back into
  // null.
  if (std::holds_alternative<Nrbf::Null>(root)) {
    auto marker = std::make_shared<Nrbf::ClassLayout>();
    marker->name = kNullRecord;
    root = state.graph.AddClass(std::move(marker), {});
  }
  state.graph.root = std::move(root);
}

std::vector<uint8_t> Serializer::Bytes(const std::shared_ptr<Archive::State>& state) {
  std::vector<uint8_t> bytes;
  std::string error = state->error;
  if (error.empty() && Nrbf::WriteStream(state->graph, bytes, &error)) return bytes;
  Fail("cannot encode the record: " + error);
  return {};
}

bool Serializer::Append(const std::shared_ptr<Archive::State>& state) {
  if (G().mode != Global::Mode::Writing) return Fail("no file open for writing");
  std::vector<uint8_t> bytes = Bytes(state);
  if (bytes.empty()) return false;
  G().buffer.insert(G().buffer.end(), bytes.begin(), bytes.end());
  return true;
}

Serializer::Decoding Serializer::Next() {
  Global& g = G();
  if (g.mode != Global::Mode::Reading) {
    Fail("no file open for reading");
    return {};
  }
  if (g.offset >= g.buffer.size()) {
    Fail("no more records in " + g.path);
    return {};
  }
  Nrbf::ReadResult result = Nrbf::ReadStream(g.buffer, g.offset);
  if (!result.ok) {
    Fail("damaged record in " + g.path + ": " + result.error);
    return {};
  }
  // Moves on before the value is decoded, so a record of the wrong type is used up, while a
  // damaged one is met again by the next call.
  g.offset = result.end;
  auto state = NewState();
  state->graph = std::move(result.graph);
  // A boxed primitive is a system class with the single member m_value.
  Nrbf::Value& root = state->graph.root;
  if (const Nrbf::ClassObject* boxed = state->graph.ClassAt(root)) {
    const auto& layout = *boxed->layout;
    if (layout.name == kNullRecord) {
      root = Nrbf::Null{};
    } else if (layout.library.empty() && layout.members.size() == 1 &&
               layout.members[0].name == "m_value" && boxed->values.size() == 1) {
      // A boxed 5 arrives as an object whose m_value is 5, and the root becomes the plain 5 that a
      // scalar codec expects. Classes written by WriteObject carry a library name, so they do not
      // match.
      root = Nrbf::Value(boxed->values[0]);
    }
  }
  return Decoding{std::move(state)};
}

bool Serializer::Finish(Decoding& decoding, bool decoded) {
  if (decoded && decoding.state->error.empty()) return true;
  std::string why = decoding.state->error;
  if (why.empty()) {
    why = "the record holds " + ClassName(decoding.state->graph, decoding.state->graph.root) +
          ", not the type asked for";
  }
  return Fail(why);
}

bool Serializer::Write(const std::string& path) {
  // Fail now, not at Close, when the file cannot be made.
  std::string probe = path + ".tmp";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("cannot create " + path);
  ::close(fd);
  ::unlink(probe.c_str());
  // Comes after the probe, so that a path that cannot be created leaves the current stream open.
  Close();
  Global& g = G();
  g.mode = Global::Mode::Writing;
  g.path = path;
  g.buffer.clear();
  g.offset = 0;
  return true;
}

bool Serializer::Read(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  // Loaded before Close, so a failed read leaves the current stream open. A file still open for
  // writing must therefore be closed first if its new records are to be read.
  if (!Engine::Files::ReadAll(path, bytes, &error)) return Fail(error);
  Close();
  Global& g = G();
  g.mode = Global::Mode::Reading;
  g.path = path;
  g.buffer = std::move(bytes);
  g.offset = 0;
  return true;
}

bool Serializer::Close() {
  Global& g = G();
  bool ok = true;
  if (g.mode == Global::Mode::Writing) {
    std::string error;
    ok = Engine::Files::WriteAtomically(g.path, g.buffer, &error) || Fail(error);
  }
  // The stream ends even when saving failed: the buffered records are dropped and a second Close
  // returns true.
  g.mode = Global::Mode::None;
  g.buffer.clear();
  g.buffer.shrink_to_fit();
  g.offset = 0;
  return ok;
}

const std::string& Serializer::Error() {
  return G().error;
}

}  // namespace Corvix
