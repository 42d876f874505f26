/*
 * Serializes an object graph as one NRBF stream, appended to a byte vector. The encoder writes the
 * header, then takes objects from a queue and writes each one's record and slots, with the open
 * objects on a stack. Structs, and strings at their first use, go inside the slot that holds them;
 * other objects are written as a reference and queued for later. Ids come from one counter, so the
 * order of the calls that draw them decides the bytes that come out. An inconsistent graph raises
 * an exception, and WriteStream then removes what was already appended.
 */
#include "engine/nrbf/writer.h"

#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>

#include "engine/nrbf/records.h"

namespace Engine::Nrbf {
namespace {

// Values are copied byte for byte into the stream, which is little-endian.
static_assert(std::endian::native == std::endian::little,
              "the NRBF codec needs a little-endian host");

// Raised for a graph that cannot be written. WriteStream catches it, so callers see a message
// instead.
struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Appends encoded values to the caller's vector, which it does not own. Bytes go out at once, so
// whatever must precede a record has to be written before the record is begun.
class Sink {
 public:
  explicit Sink(std::vector<uint8_t>& out) : out_(out) {}

  void U8(uint8_t b) { out_.push_back(b); }
  void Record(RecordType type) { U8(uint8_t(type)); }
  template <typename T>
  void Raw(T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out_.insert(out_.end(), bytes, bytes + sizeof(T));
  }
  void I32(int32_t v) { Raw(v); }

  // The prefix is the length in bytes, 7 bits at a time with the low bits first; a set high bit
  // means that another byte follows. A text of 300 bytes gets AC 02: the low 7 bits are 44, plus
  // 128, and 300 >> 7 is 2.
  void String(const std::string& text) {
    uint32_t length = uint32_t(text.size());
    while (length >= 0x80) {
      U8(uint8_t(length | 0x80));
      length >>= 7;
    }
    U8(uint8_t(length));
    out_.insert(out_.end(), text.begin(), text.end());
  }

  // Writes one to three bytes: U+20AC becomes E2 82 AC. Surrogates have no UTF-8 form of their
  // own, and code points from 0x10000 up need two UTF-16 units, so both are refused.
  void CharUtf8(char32_t c) {
    if (c < 0x80) {
      U8(uint8_t(c));
    } else if (c < 0x800) {
      U8(uint8_t(0xC0 | (c >> 6)));
      U8(uint8_t(0x80 | (c & 0x3F)));
    } else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
      U8(uint8_t(0xE0 | (c >> 12)));
      U8(uint8_t(0x80 | ((c >> 6) & 0x3F)));
      U8(uint8_t(0x80 | (c & 0x3F)));
    } else {
      throw EncodeError("char U+" + std::to_string(uint32_t(c)) + " is not one UTF-16 unit");
    }
  }

  // Writes the bare value; a caller that needs a type byte puts it in front.
  void Primitive(const Value& value) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // Has to come before the arithmetic test, which is true for bool as well.
          if constexpr (std::is_same_v<T, bool>) {
            U8(v ? 1 : 0);
          } else if constexpr (std::is_arithmetic_v<T>) {
            Raw(v);
          } else if constexpr (std::is_same_v<T, Char>) {
            CharUtf8(v.code);
          } else if constexpr (std::is_same_v<T, Decimal>) {
            String(v.text);
          } else if constexpr (std::is_same_v<T, TimeSpan>) {
            Raw(v.ticks);
          } else if constexpr (std::is_same_v<T, DateTime>) {
            // The kind takes the top two bits and the ticks the lower 62, so kind 1 adds
            // 0x4000000000000000. Ticks must be neither negative nor 2^62 or more, or they would
            // run into the kind.
            Raw(uint64_t(v.ticks) | (uint64_t(v.kind) << 62));
          } else {
            throw EncodeError("value is not a primitive");
          }
        },
        value);
  }

 private:
  std::vector<uint8_t>& out_;
};

// Text is left out because it is written as a string record with an id of its own, not as a bare
// value.
bool IsPrimitiveValue(const Value& v) {
  PrimitiveType p = PrimitiveOf(v);
  return p != PrimitiveType::None && p != PrimitiveType::String;
}

// Slots of an object being written, inline ones on top.
struct Frame {
  uint32_t object;
  uint32_t next = 0;
};

// Good for one Run(), since ids, layouts and libraries are remembered for the stream being
// written. The graph is held by reference and must stay unchanged meanwhile.
class Encoder {
 public:
  Encoder(const Graph& graph, std::vector<uint8_t>& out)
      : graph_(graph),
        sink_(out),
        ids_(graph.objects.size(), 0),
        inline_(graph.objects.size(), false) {}

  void Run() {
    sink_.Record(RecordType::SerializedStreamHeader);
    sink_.I32(1);   // the root always gets the first id
    sink_.I32(-1);  // no remoting header
    sink_.I32(1);
    sink_.I32(0);
    if (IsPrimitiveValue(graph_.root)) {
      WriteBoxedRoot(graph_.root);
    } else if (const auto* text = std::get_if<std::string>(&graph_.root)) {
      sink_.Record(RecordType::BinaryObjectString);
      sink_.I32(FreshId());
      sink_.String(*text);
    } else {
      const Ref* root = std::get_if<Ref>(&graph_.root);
      if (!root) throw EncodeError("the root is null");
      CheckRef(*root);
      // The first call here that draws an id, which gives the root the 1 announced in the header.
      Identify(root->index);
      queue_.push_back(root->index);
    }
    // The slots of an object directly follow its header, so they must be finished before the next
    // queued record starts. Writing them may queue more objects, but an object is queued once, so
    // the loop ends even when the graph has cycles.
    while (!queue_.empty()) {
      uint32_t index = queue_.front();
      queue_.pop_front();
      WriteObject(index, ids_[index]);
      Drain();
    }
    sink_.Record(RecordType::MessageEnd);
  }

 private:
  void CheckRef(Ref ref) const {
    if (ref.index >= graph_.objects.size()) throw EncodeError("reference outside the graph");
  }

  // Wraps the value as .NET boxes it: an Int32 becomes class System.Int32 with one member,
  // m_value. The value follows bare, because the layout already names its type.
  void WriteBoxedRoot(const Value& value) {
    ClassLayout layout;
    layout.name = "System." + std::string(PrimitiveName(PrimitiveOf(value)));
    layout.members = {{"m_value", TypeInfo::Of(PrimitiveOf(value))}};
    sink_.Record(RecordType::SystemClassWithMembersAndTypes);
    WriteClassInfo(layout, FreshId());
    WriteMemberTypes(layout);
    sink_.Primitive(value);
  }

  // Writes an object's record and pushes a frame for its slots, if it has any.
  void WriteObject(uint32_t index, int32_t id) {
    const auto& body = graph_.objects[index].body;
    if (const auto* s = std::get_if<StringObject>(&body)) {
      sink_.Record(RecordType::BinaryObjectString);
      sink_.I32(id);
      sink_.String(s->text);
    } else if (const auto* c = std::get_if<ClassObject>(&body)) {
      WriteClassHeader(*c, id);
      if (!c->values.empty()) stack_.push_back(Frame{index});
    } else {
      const auto& array = *std::get<ArrayBox>(body);
      WriteArrayHeader(array, id);
      // Primitive items cannot lead to other objects, so they are written on the spot without a
      // frame.
      if (array.element.binaryType == BinaryType::Primitive) {
        for (const Value& item : array.items) WriteRawPrimitive(array.element.primitive, item);
      } else if (!array.items.empty()) {
        stack_.push_back(Frame{index});
      }
    }
  }

  // Writes slots of the top frame until no frame is left. A struct met in a slot pushes its own
  // frame and is written whole before its parent goes on, as its bytes belong inside that slot.
  void Drain() {
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      const auto& body = graph_.objects[frame.object].body;
      const auto* c = std::get_if<ClassObject>(&body);
      const auto& slots = c ? c->values : std::get<ArrayBox>(body)->items;
      if (frame.next == slots.size()) {
        // The struct is closed, so a later slot may hold another copy of it. For other objects the
        // flag was false already.
        inline_[frame.object] = false;
        stack_.pop_back();
        continue;
      }
      if (c) {
        const ClassLayout& layout = *c->layout;
        // Untyped layouts still write their known primitives as bare values, as .NET does.
        const TypeInfo* type = &layout.members[frame.next].type;
        const Value& value = slots[frame.next++];
        WriteSlot(type, value);  // may push: `frame` is not used afterwards
      } else {
        WriteArraySlot(frame, slots);
      }
    }
  }

  // Joins neighbouring nulls into one record: three nulls and a string come out as a run of 3 and
  // the string. Class members do not pass through here, as a run is accepted in arrays alone.
  void WriteArraySlot(Frame& frame, const std::vector<Value>& items) {
    uint32_t nulls = 0;
    while (frame.next + nulls < items.size() &&
           std::holds_alternative<Null>(items[frame.next + nulls])) {
      ++nulls;
    }
    if (nulls == 0) {
      // The position moves on first, because WriteSlot may push a frame and leave `frame`
      // dangling.
      const Value& value = items[frame.next++];
      WriteSlot(nullptr, value);
    } else {
      frame.next += nulls;
      WriteNullRun(nulls);
    }
  }

  // Picks the shortest form: one null takes one byte, 2 to 255 take two, and from 256 on the count
  // no longer fits in a byte and takes four.
  void WriteNullRun(uint32_t count) {
    if (count == 1) {
      sink_.Record(RecordType::ObjectNull);
    } else if (count < 256) {
      sink_.Record(RecordType::ObjectNullMultiple256);
      sink_.U8(uint8_t(count));
    } else {
      sink_.Record(RecordType::ObjectNullMultiple);
      sink_.I32(int32_t(count));
    }
  }

  // A bare value carries no type, so a reader trusts the declared one; a value of another type
  // would be misread and could shift all that follows. It is refused, not converted.
  void WriteRawPrimitive(PrimitiveType declared, const Value& value) {
    if (PrimitiveOf(value) != declared || !IsPrimitiveValue(value)) {
      throw EncodeError("value of type " + std::string(PrimitiveName(PrimitiveOf(value))) +
                        " where " + std::string(PrimitiveName(declared)) + " is declared");
    }
    sink_.Primitive(value);
  }

  // `type` is null for array items. A declared primitive is written bare, while in other slots it
  // gets a record with its type byte. A string held directly in the slot draws a new id each time,
  // so equal texts are not shared, unlike a StringObject reached by reference.
  void WriteSlot(const TypeInfo* type, const Value& value) {
    if (type && type->binaryType == BinaryType::Primitive) {
      WriteRawPrimitive(type->primitive, value);
    } else if (std::holds_alternative<Null>(value)) {
      sink_.Record(RecordType::ObjectNull);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      sink_.Record(RecordType::BinaryObjectString);
      sink_.I32(FreshId());
      sink_.String(*text);
    } else if (const auto* ref = std::get_if<Ref>(&value)) {
      WriteReference(*ref);
    } else {
      sink_.Record(RecordType::MemberPrimitiveTyped);
      sink_.U8(uint8_t(PrimitiveOf(value)));
      sink_.Primitive(value);
    }
  }

  // A struct is written in place, a string in place at its first use, and anything else as a
  // reference record, with the object queued if it is new. The decoder meets such a reference
  // before the object's record and keeps a placeholder for it.
  void WriteReference(Ref ref) {
    CheckRef(ref);
    const auto& body = graph_.objects[ref.index].body;
    const auto* c = std::get_if<ClassObject>(&body);
    if (c && c->valueType) {
      // Structs are copied into every place that holds them, each copy with its own id.
      if (inline_[ref.index]) throw EncodeError("a struct that contains itself");
      // Marks the struct as open until its last slot is written. Without the mark, a struct that
      // reaches itself would nest without end.
      inline_[ref.index] = true;
      // Structs share the counter but take the negative of it: at 7 the struct gets -7 and the
      // next id is 8.
      WriteObject(ref.index, -(nextId_++));
      // Without values no frame was pushed, so Drain would not clear the mark.
      if (c->values.empty()) inline_[ref.index] = false;
      return;
    }
    bool fresh = Identify(ref.index);
    if (fresh && std::holds_alternative<StringObject>(body)) {
      WriteObject(ref.index, ids_[ref.index]);  // strings go inline at their first use
      return;
    }
    sink_.Record(RecordType::MemberReference);
    sink_.I32(ids_[ref.index]);
    if (fresh) queue_.push_back(ref.index);
  }

  // .NET's id generator: every look-up of an object advances the counter (a repeated look-up
  // of the very last object excepted), and a new object takes the counter's value.
  bool Identify(uint32_t index) {
    // With the counter at 2, looking up A, B, A and C gives A 2 and B 3, uses up 4 and gives C 5.
    // Looking up A twice in a row uses up one number.
    if (index == previous_) return false;
    previous_ = index;
    int32_t id = nextId_++;
    if (ids_[index] != 0) return false;
    ids_[index] = id;
    return true;
  }

  // An object that exists only at this point (a library name, an inline string).
  int32_t FreshId() {
    // Forgets the last object looked up, so that looking it up again after this advances the
    // counter.
    previous_ = kNone;
    return nextId_++;
  }

  // The first object of a class carries the full layout; later ones with the same class name and
  // library name that object's id instead of repeating it.
  void WriteClassHeader(const ClassObject& object, int32_t id) {
    if (!object.layout) throw EncodeError("class object without a layout");
    const ClassLayout& layout = *object.layout;
    // Drain indexes values and members with one position, so their counts must agree.
    if (object.values.size() != layout.members.size()) {
      throw EncodeError("class " + layout.name + " has " + std::to_string(object.values.size()) +
                        " values for " + std::to_string(layout.members.size()) + " members");
    }
    auto key = std::make_pair(layout.name, layout.library);
    if (auto it = layoutIds_.find(key); it != layoutIds_.end()) {
      sink_.Record(RecordType::ClassWithId);
      sink_.I32(id);
      sink_.I32(it->second);
      return;
    }
    layoutIds_.emplace(key, id);
    // Library records must be out before the class record begins, since LibraryId writes straight
    // to the output. The calls made later by WriteAdditionalInfo then find the id and add nothing
    // in the middle of the record.
    int32_t library = layout.library.empty() ? 0 : LibraryId(layout.library);
    if (layout.typed) {
      for (const auto& member : layout.members) {
        if (member.type.binaryType == BinaryType::Class) LibraryId(member.type.library);
      }
    }
    bool system = layout.library.empty();
    if (layout.typed) {
      sink_.Record(system ? RecordType::SystemClassWithMembersAndTypes
                          : RecordType::ClassWithMembersAndTypes);
    } else {
      sink_.Record(system ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers);
    }
    WriteClassInfo(layout, id);
    if (layout.typed) WriteMemberTypes(layout);
    if (!system) sink_.I32(library);
  }

  void WriteClassInfo(const ClassLayout& layout, int32_t id) {
    sink_.I32(id);
    sink_.String(layout.name);
    sink_.I32(int32_t(layout.members.size()));
    for (const auto& member : layout.members) sink_.String(member.name);
  }

  void WriteMemberTypes(const ClassLayout& layout) {
    // Two loops, to match ReadMemberTypes: the type bytes of all members, then the details of
    // those that have some.
    for (const auto& member : layout.members) sink_.U8(uint8_t(member.type.binaryType));
    for (const auto& member : layout.members) WriteAdditionalInfo(member.type);
  }

  void WriteAdditionalInfo(const TypeInfo& type) {
    switch (type.binaryType) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        sink_.U8(uint8_t(type.primitive));
        break;
      case BinaryType::SystemClass:
        sink_.String(type.className);
        break;
      case BinaryType::Class:
        sink_.String(type.className);
        sink_.I32(LibraryId(type.library));
        break;
      default:
        break;
    }
  }

  // The library's id, writing its record first when this is its first use.
  int32_t LibraryId(const std::string& name) {
    auto [it, fresh] = libraryIds_.try_emplace(name, 0);
    if (fresh) {
      // Libraries draw from the same counter as objects, so a new one shifts the ids that follow.
      it->second = FreshId();
      sink_.Record(RecordType::BinaryLibrary);
      sink_.I32(it->second);
      sink_.String(name);
    }
    return it->second;
  }

  // Writes what precedes the items. The product of the lengths must equal the number of items:
  // lengths 2 and 3 need 6.
  void WriteArrayHeader(const ArrayObject& array, int32_t id) {
    int64_t total = 1;
    for (int32_t length : array.lengths) total *= length;
    if (array.lengths.empty() || total != int64_t(array.items.size())) {
      throw EncodeError("array lengths do not match its items");
    }
    bool single = array.shape == ArrayShape::Single && array.lengths.size() == 1;
    BinaryType element = array.element.binaryType;
    // The short records have no room for shape, rank or bounds, so they serve one-dimensional
    // arrays of these three element types. Other arrays take the general record below.
    if (single && (element == BinaryType::Primitive || element == BinaryType::Object ||
                   element == BinaryType::String)) {
      sink_.Record(element == BinaryType::Primitive ? RecordType::ArraySinglePrimitive
                   : element == BinaryType::Object  ? RecordType::ArraySingleObject
                                                    : RecordType::ArraySingleString);
      sink_.I32(id);
      sink_.I32(array.lengths[0]);
      if (element == BinaryType::Primitive) sink_.U8(uint8_t(array.element.primitive));
      return;
    }
    // As with classes, the library record has to come before the array record.
    if (element == BinaryType::Class) LibraryId(array.element.library);
    sink_.Record(RecordType::BinaryArray);
    sink_.I32(id);
    sink_.U8(uint8_t(array.shape));
    sink_.I32(int32_t(array.lengths.size()));
    for (int32_t length : array.lengths) sink_.I32(length);
    if (array.shape >= ArrayShape::SingleOffset) {
      if (array.lowerBounds.size() != array.lengths.size()) {
        throw EncodeError("offset array without one lower bound per dimension");
      }
      for (int32_t bound : array.lowerBounds) sink_.I32(bound);
    }
    sink_.U8(uint8_t(element));
    WriteAdditionalInfo(array.element);
  }

  const Graph& graph_;
  Sink sink_;
  static constexpr uint32_t kNone = UINT32_MAX;
  int32_t nextId_ = 1;
  uint32_t previous_ = kNone;
  // Id by table index. 0 means not met yet, which works because the counter starts at 1.
  std::vector<int32_t> ids_;
  // Structs of which a copy is being written at the moment.
  std::vector<bool> inline_;
  // Objects that have an id but no record yet.
  std::deque<uint32_t> queue_;
  std::vector<Frame> stack_;
  std::map<std::string, int32_t> libraryIds_;
  // Class name and library, with the id of the first object written for that class.
  std::map<std::pair<std::string, std::string>, int32_t> layoutIds_;
};

}  // namespace

// On failure cuts `out` back to its old length, so earlier content is kept and no half-written
// stream stays behind. Running out of memory is caught too and reported in the same way as a
// faulty graph. `error` may be null.
bool WriteStream(const Graph& graph, std::vector<uint8_t>& out, std::string* error) {
  size_t start = out.size();
  try {
    Encoder(graph, out).Run();
    return true;
  } catch (const std::exception& e) {
    out.resize(start);
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace Engine::Nrbf
