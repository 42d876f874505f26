/*
 * Turns the bytes of one or more consecutive NRBF streams into object graphs. A decoder loops over
 * the input: it fills the next slot of the innermost open object or, when none is open, takes the
 * next top-level record, so nesting lives in a stack of frames and not in the call stack. Objects
 * sit in one table and refer to each other by index; an id met before its record gets a
 * placeholder that the record fills later. Faults travel as exceptions inside the decoder, and
 * ReadStream turns decoding errors into a failed result.
 */
#include "engine/nrbf/reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "engine/nrbf/byte_reader.h"
#include "engine/nrbf/records.h"

namespace Engine::Nrbf {
namespace {

// Objects reserved before the first record: a small stream stays small. A stream that needs
// more reserves once for what the bytes left could hold (an object takes about this many bytes
// of the stream), so that the table is not moved and copied over and over.
constexpr size_t kFirstObjects = 64;
// With 240 bytes left the first reservation is 10 objects; with 2400 it is capped at 64 rather
// than 100.
constexpr size_t kBytesPerObject = 24;

// One object whose slots are still being filled.
struct Frame {
  // An index and not a pointer, because the object table may move while the object is open.
  uint32_t object;
  // Slots filled so far, which is also the index of the next one. The object is complete when it
  // equals `count`.
  uint32_t next = 0;
  uint32_t count;
  // Selects where the slots live: the items of an array or the values of a class object.
  bool isArray;
};

// Decodes a single stream and is good for one Run(): the graph is moved out at the end and the
// budgets are not reset. A fault leaves through an exception, so a partly filled graph is not
// returned.
class Decoder {
 public:
  // `in_` must stay the first field, because `nullBudget_` is initialized from the bytes it has
  // left. The fixed cost of a stream is charged here, so even an empty graph uses some of the
  // memory budget.
  Decoder(std::span<const uint8_t> bytes, size_t offset, ReadLimits limits)
      : in_(bytes, offset),
        nullBudget_(limits.extraNullSlots + in_.Left()),
        memberType_(std::move(limits.memberType)),
        maxDepth_(limits.maxDepth),
        maxMemory_(limits.maxMemory),
        memoryLeft_(limits.maxMemory) {
    Charge(kStreamCost);
  }

  // An open object comes first, since the next bytes belong to its slots. A message end inside an
  // open object therefore reaches ReadSlotRecord and fails there as an unexpected record.
  ReadResult Run() {
    // The table grows with the records as they come: the bytes at hand may hold further
    // streams (a file of several), and a count the stream claims is never trusted.
    graph_.objects.reserve(std::min<size_t>(in_.Left() / kBytesPerObject, kFirstObjects));
    // Both limits start at the number of bytes left, which ties what ids and claimed counts can
    // allocate to the real size of the input.
    denseLimit_ = in_.Left();
    reserveBudget_ = in_.Left();
    ReadHeader();
    while (true) {
      if (!stack_.empty()) {
        FillNextSlot();
        continue;
      }
      size_t at = in_.Pos();
      RecordType type = RecordType(in_.U8());
      if (type == RecordType::MessageEnd) break;
      if (!ReadTopLevel(type)) Fail(at, "unexpected record " + RecordName(type) + " at top level");
    }
    // Has to wait for the message end, because the very last record may still fill a forward
    // reference.
    Finish();
    ReadResult result;
    result.ok = true;
    result.end = in_.Pos();
    result.memoryUsed = maxMemory_ - memoryLeft_;
    result.graph = std::move(graph_);
    return result;
  }

 private:
  // Takes a position saved earlier, so that the message points at the start of the faulty record
  // and not at where reading had got to.
  [[noreturn]] void Fail(size_t at, const std::string& what) {
    throw DecodeError(what + " at byte " + std::to_string(at));
  }

  // What a stream, an object and a slot take beyond the input bytes they come from (table
  // entries and allocation overhead included).
  static constexpr size_t kStreamCost = sizeof(Graph) + 512;
  static constexpr size_t kObjectCost = sizeof(Object) + 32;
  static constexpr size_t kSlotCost = sizeof(Value);

  // Compares before subtracting, because `memoryLeft_` is unsigned and would wrap round. Using up
  // the budget exactly is allowed.
  void Charge(size_t bytes) {
    if (bytes > memoryLeft_) {
      in_.Fail("decoded objects exceed the memory budget");
    }
    memoryLeft_ -= bytes;
  }

  // A parent whose last slot is being read stays on the stack until its child is done, so a chain
  // linked through last members counts in full. With a limit of 1000, the 1001st open object
  // fails. Empty objects and primitive arrays get no frame and do not count.
  void Push(Frame frame) {
    if (stack_.size() >= maxDepth_)
      in_.Fail("objects nested deeper than " + std::to_string(maxDepth_));
    stack_.push_back(frame);
  }

  // Keeps the root id for Finish, since the root's record has not been read yet.
  void ReadHeader() {
    size_t at = in_.Pos();
    if (RecordType(in_.U8()) != RecordType::SerializedStreamHeader) Fail(at, "no stream header");
    rootId_ = in_.I32();
    in_.I32();  // header id: only meaningful to remoting
    int32_t major = in_.I32(), minor = in_.I32();
    if (major != 1 || minor != 0) Fail(at, "unsupported format version");
  }

  void Finish() {
    // `defined_` runs parallel to the object table. An entry that is still false is a placeholder
    // made by RefTo.
    for (size_t i = 0; i < defined_.size(); ++i) {
      if (!defined_[i]) {
        throw DecodeError("reference to object " + std::to_string(graph_.objects[i].id) +
                          " that the stream never defines");
      }
    }
    // Slot adds a kNone entry for an id not met before, which is how a missing root shows. A known
    // slot is a defined object, as the loop above has passed.
    uint32_t root = Slot(rootId_);
    if (root == kNone) throw DecodeError("the root object is missing");
    graph_.root = Ref{root};
  }

  // The object table slot of a stream id (kNone when unknown). .NET numbers objects densely,
  // positive for reference objects and negative for structs, so most ids index two vectors;
  // ids beyond the input's length go to a hash map.
  uint32_t& Slot(int32_t id) {
    // Widened to 64 bits before negating, because the smallest int32_t has no positive
    // counterpart.
    uint64_t magnitude = id < 0 ? uint64_t(-int64_t(id)) : uint64_t(id);
    // With 500 bytes of input, id 500 still goes to a vector and id 501 to the map, so one huge id
    // cannot force a huge vector.
    if (magnitude > denseLimit_) return sparse_.try_emplace(id, kNone).first->second;
    auto& dense = id < 0 ? negative_ : positive_;
    // Doubling keeps rising ids from resizing the vector each time: with 8 entries, id 8 grows it
    // to 16, while id 40 grows it to 41.
    if (magnitude >= dense.size())
      dense.resize(std::max<size_t>(magnitude + 1, dense.size() * 2), kNone);
    return dense[magnitude];
  }

  // Returns the table index for the record that defines `id`. An unknown id appends an entry; a
  // placeholder is marked as filled and keeps its index, so earlier references stay right; a
  // second definition fails. `slot` stays valid across NewObject, which changes the object table
  // but not the id tables.
  uint32_t Define(int32_t id) {
    uint32_t& slot = Slot(id);
    if (slot == kNone) {
      slot = uint32_t(graph_.objects.size());
      NewObject(id);
      defined_.push_back(true);
    } else if (defined_[slot]) {
      in_.Fail("object id " + std::to_string(id) + " defined twice");
    } else {
      defined_[slot] = true;
    }
    return slot;
  }

  // Slots to reserve for an object that claims `wanted`: all reservations of one decode
  // together stay within one slot per input byte, however the objects nest.
  size_t Reservable(size_t wanted) {
    // With a budget of 100, requests for 80 and then 50 get 80 and 20. Getting less is no error:
    // the vector grows as slots really arrive.
    size_t n = std::min(wanted, reserveBudget_);
    reserveBudget_ -= n;
    return n;
  }

  // Does not touch `defined_`: the caller must push the flag right after, or the two tables fall
  // out of step.
  void NewObject(int32_t id) {
    Charge(kObjectCost);
    auto& objects = graph_.objects;
    if (objects.size() == objects.capacity()) {
      // Doubles the table or makes room for what the bytes left could hold, whichever is more.
      // With 64 objects and 24000 bytes left, that is 1000 more.
      size_t more = std::max(objects.size(), in_.Left() / kBytesPerObject);
      // The memory budget caps the growth. The extra 1 is for the object just charged, which is
      // not in the table yet.
      objects.reserve(objects.size() + std::min(more, memoryLeft_ / kObjectCost + 1));
    }
    graph_.objects.emplace_back();
    graph_.objects.back().id = id;
  }

  // Hands out an index whether or not the object has been read. Repeated references to an unknown
  // id share one placeholder.
  Ref RefTo(int32_t id) {
    uint32_t& slot = Slot(id);
    if (slot == kNone) {
      // A forward reference: a placeholder that the defining record fills.
      slot = uint32_t(graph_.objects.size());
      NewObject(id);
      defined_.push_back(false);
    }
    return Ref{slot};
  }

  // Returns false for a record that cannot stand at top level, such as a null or a reference, and
  // leaves the error to Run, which knows where the record began.
  bool ReadTopLevel(RecordType type) {
    if (type == RecordType::BinaryLibrary) {
      ReadLibrary();
      return true;
    }
    if (!DefinesObject(type)) return false;
    ReadObjectRecord(type);
    return true;
  }

  void ReadLibrary() {
    int32_t id = in_.I32();
    std::string name = in_.String();
    if (!libraries_.emplace(id, std::move(name)).second) {
      in_.Fail("library id " + std::to_string(id) + " defined twice");
    }
  }

  // A library record must come before the first class or type that names it; there are no
  // placeholders as there are for objects.
  const std::string& Library(int32_t id) {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) in_.Fail("unknown library id " + std::to_string(id));
    return it->second;
  }

  // Reads a record that defines an object; returns a reference to it.
  Ref ReadObjectRecord(RecordType type) {
    switch (type) {
      case RecordType::BinaryObjectString: {
        uint32_t index = Define(in_.I32());
        graph_.objects[index].body = StringObject{in_.String()};
        return Ref{index};
      }
      case RecordType::ClassWithId:
        return ReadClassWithId();
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
        return ReadClass(type);
      case RecordType::BinaryArray:
        return ReadBinaryArray();
      case RecordType::ArraySinglePrimitive:
        return ReadSinglePrimitiveArray();
      case RecordType::ArraySingleObject:
        return ReadSingleArray(TypeInfo::Object());
      case RecordType::ArraySingleString:
        return ReadSingleArray(TypeInfo::String());
      default:
        in_.Fail("record " + RecordName(type) + " defines no object");
    }
  }

  // Reads in stream order: id, class name, member names, the types if the record has them, then
  // the library id unless it is a system class. The layout is kept under the object's id, where a
  // later ClassWithId record finds it, and is shared between the objects that use it.
  Ref ReadClass(RecordType type) {
    int32_t id = in_.I32();
    auto layout = std::make_shared<ClassLayout>();
    layout->name = in_.String();
    int32_t count = in_.Count("member count");
    for (int32_t i = 0; i < count; ++i) {
      // Charged one member at a time, so a large claimed count fails early instead of being
      // allocated up front.
      Charge(sizeof(MemberInfo));
      layout->members.push_back({in_.String(), {}});
    }
    layout->typed = type == RecordType::SystemClassWithMembersAndTypes ||
                    type == RecordType::ClassWithMembersAndTypes;
    if (layout->typed) ReadMemberTypes(*layout);
    bool system = type == RecordType::SystemClassWithMembers ||
                  type == RecordType::SystemClassWithMembersAndTypes;
    if (!system) layout->library = Library(in_.I32());
    // Comes after the library is set, because the resolver may look at it: SystemMemberType
    // refuses layouts that have one.
    if (!layout->typed) ResolveMemberTypes(*layout);
    layouts_[id] = layout;
    return StartClass(id, std::move(layout));
  }

  Ref ReadClassWithId() {
    int32_t id = in_.I32();
    int32_t metadata = in_.I32();
    auto it = layouts_.find(metadata);
    if (it == layouts_.end()) in_.Fail("class metadata " + std::to_string(metadata) + " unknown");
    return StartClass(id, it->second);
  }

  // Creates the object without values and leaves its slots to Run through a frame. A class without
  // members gets no frame and is complete at once.
  Ref StartClass(int32_t id, std::shared_ptr<const ClassLayout> layout) {
    uint32_t index = Define(id);
    // Taken before the layout is moved into the object below.
    uint32_t count = uint32_t(layout->members.size());
    graph_.objects[index].body = ClassObject{std::move(layout), {}, id < 0};
    if (count > 0) {
      std::get<ClassObject>(graph_.objects[index].body).values.reserve(Reservable(count));
      Push(Frame{index, 0, count, false});
    }
    return Ref{index};
  }

  // Untyped members are records, except the primitives the resolver knows (bare values).
  void ResolveMemberTypes(ClassLayout& layout) {
    for (auto& member : layout.members) {
      auto primitive = memberType_ ? memberType_(layout, member.name) : std::nullopt;
      member.type = primitive ? TypeInfo::Of(*primitive) : TypeInfo::Object();
    }
  }

  void ReadMemberTypes(ClassLayout& layout) {
    // Two passes, because the stream holds the type bytes of all members first and the details
    // after them. An Int32 and a class member give two type bytes, the primitive's byte, then the
    // class name and library id.
    for (auto& member : layout.members) member.type.binaryType = BinaryTypeByte();
    for (auto& member : layout.members) ReadAdditionalInfo(member.type);
  }

  BinaryType BinaryTypeByte() {
    uint8_t b = in_.U8();
    // Checked before the cast, so that the code that switches on the type sees known values.
    if (b > uint8_t(BinaryType::PrimitiveArray))
      in_.Fail("unknown binary type " + std::to_string(b));
    return BinaryType(b);
  }

  void ReadAdditionalInfo(TypeInfo& type) {
    switch (type.binaryType) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        type.primitive = in_.PrimitiveTypeByte();
        // A slot of a primitive type is later read as a bare value, a form that neither of these
        // two has.
        if (type.primitive == PrimitiveType::Null || type.primitive == PrimitiveType::String) {
          in_.Fail("primitive type " + std::string(PrimitiveName(type.primitive)) + " in a type");
        }
        break;
      case BinaryType::SystemClass:
        type.className = in_.String();
        break;
      case BinaryType::Class:
        type.className = in_.String();
        type.library = Library(in_.I32());
        break;
      default:
        break;
    }
  }

  // Reads the general array record. Whatever the rank, the items are kept as one flat list whose
  // size is the product of the lengths.
  Ref ReadBinaryArray() {
    int32_t id = in_.I32();
    ArrayObject array;
    uint8_t shape = in_.U8();
    if (shape > uint8_t(ArrayShape::RectangularOffset)) in_.Fail("unknown array shape");
    array.shape = ArrayShape(shape);
    int32_t rank = in_.Count("array rank");
    if (rank == 0 || rank > 32) in_.Fail("array rank " + std::to_string(rank));
    int64_t total = 1;
    for (int32_t i = 0; i < rank; ++i) {
      array.lengths.push_back(in_.Count("array length"));
      total *= array.lengths.back();
      // Checked after each factor, so the next product of two 32-bit values fits in 64 bits.
      // Lengths 65536 and 65536 give 4294967296 and fail; 1000, 2000 and 3 give 6000000 and pass.
      if (total > std::numeric_limits<int32_t>::max()) in_.Fail("array larger than 2^31 items");
    }
    // Relies on the offset shapes being the last ones in the enum.
    bool offset = array.shape >= ArrayShape::SingleOffset;
    for (int32_t i = 0; offset && i < rank; ++i) array.lowerBounds.push_back(in_.I32());
    array.element.binaryType = BinaryTypeByte();
    ReadAdditionalInfo(array.element);
    return StartArray(id, std::move(array), uint32_t(total));
  }

  Ref ReadSinglePrimitiveArray() {
    int32_t id = in_.I32();
    ArrayObject array;
    int32_t length = in_.Count("array length");
    array.lengths = {length};
    array.element = TypeInfo::Of(in_.PrimitiveTypeByte());
    if (array.element.primitive == PrimitiveType::Null ||
        array.element.primitive == PrimitiveType::String) {
      in_.Fail("primitive array of " + std::string(PrimitiveName(array.element.primitive)));
    }
    return StartArray(id, std::move(array), uint32_t(length));
  }

  Ref ReadSingleArray(TypeInfo element) {
    int32_t id = in_.I32();
    ArrayObject array;
    int32_t length = in_.Count("array length");
    array.lengths = {length};
    array.element = std::move(element);
    return StartArray(id, std::move(array), uint32_t(length));
  }

  // Common end of the array readers. Primitive items are read here in one go, since they cannot
  // open other objects; other items are left to FillNextSlot through a frame.
  Ref StartArray(int32_t id, ArrayObject array, uint32_t total) {
    uint32_t index = Define(id);
    bool primitive = array.element.binaryType == BinaryType::Primitive;
    Charge(sizeof(ArrayObject));
    ArrayObject& stored = *std::get<ArrayBox>(graph_.objects[index].body = std::move(array));
    if (primitive) {
      // Raw values, each at least one byte: the input bounds the loop.
      PrimitiveType type = stored.element.primitive;
      std::vector<Value> items;
      items.reserve(Reservable(total));
      for (uint32_t i = 0; i < total; ++i) {
        Charge(kSlotCost);
        items.push_back(in_.Primitive(type));
      }
      stored.items = std::move(items);
    } else if (total > 0) {
      stored.items.reserve(Reservable(total));
      Push(Frame{index, 0, total, true});
    }
    return Ref{index};
  }

  // Array items share one element type, while class members each have their own. The frame must
  // not be full, because `next` indexes the members.
  const TypeInfo* SlotType(const Frame& frame) {
    auto& body = graph_.objects[frame.object].body;
    if (frame.isArray) return &std::get<ArrayBox>(body)->element;
    return &std::get<ClassObject>(body).layout->members[frame.next].type;
  }

  // The reference may dangle once the object table grows, so it must not be held while a record is
  // read.
  std::vector<Value>& Slots(const Frame& frame) {
    auto& body = graph_.objects[frame.object].body;
    if (frame.isArray) return std::get<ArrayBox>(body)->items;
    return std::get<ClassObject>(body).values;
  }

  // Does one step for the top object: closes it if full, reads a bare primitive, or reads a
  // record. A child that the record opens is not read to its end here: the parent stores the
  // reference at once and Run fills the child in the following steps.
  void FillNextSlot() {
    // A copy, because reading a record may push a frame and move the stack.
    Frame frame = stack_.back();
    if (frame.next == frame.count) {
      stack_.pop_back();
      return;
    }
    const TypeInfo* type = SlotType(frame);
    if (type && type->binaryType == BinaryType::Primitive) {
      Charge(kSlotCost);
      Value value = in_.Primitive(type->primitive);
      Slots(frame).push_back(std::move(value));
      ++stack_.back().next;
      return;
    }
    size_t depth = stack_.size();
    uint32_t filled = 1;
    Value value = ReadSlotRecord(frame, filled);
    // Charged before the insertion below, so a long null run fails before its slots are allocated.
    Charge(size_t(filled) * kSlotCost);
    // Slots(...) again: reading may have grown the object table.
    auto& slots = Slots(frame);
    if (filled == 1) {
      slots.push_back(std::move(value));
    } else {
      slots.insert(slots.end(), filled, Null{});
    }
    // Uses the depth from before the read, because a child's frame may now lie on top of this one.
    stack_[depth - 1].next += filled;
  }

  // `filled` stays 1 except for a null run, where one record covers several slots. A library
  // record takes no slot, so the loop goes on to the record that does.
  Value ReadSlotRecord(const Frame& frame, uint32_t& filled) {
    while (true) {
      size_t at = in_.Pos();
      RecordType type = RecordType(in_.U8());
      switch (type) {
        case RecordType::BinaryLibrary:
          ReadLibrary();
          continue;
        case RecordType::ObjectNull:
          return Null{};
        case RecordType::ObjectNullMultiple256:
        case RecordType::ObjectNullMultiple:
          filled = NullRun(frame, type, at);
          return Null{};
        case RecordType::MemberReference:
          return RefTo(in_.I32());
        case RecordType::MemberPrimitiveTyped: {
          PrimitiveType primitive = in_.PrimitiveTypeByte();
          if (primitive == PrimitiveType::Null || primitive == PrimitiveType::String) {
            Fail(at, "typed primitive of type " + std::string(PrimitiveName(primitive)));
          }
          return in_.Primitive(primitive);
        }
        case RecordType::MethodCall:
        case RecordType::MethodReturn:
          Fail(at, "remoting method records are not supported");
        default:
          if (!DefinesObject(type)) Fail(at, "unexpected record " + RecordName(type));
          return ReadObjectRecord(type);
      }
    }
  }

  uint32_t NullRun(const Frame& frame, RecordType type, size_t at) {
    uint32_t count = type == RecordType::ObjectNullMultiple256 ? in_.U8() : uint32_t(in_.I32());
    if (!frame.isArray) Fail(at, "null run inside a class");
    // An array of 10 with 4 slots filled accepts a run of up to 6. A negative count has become a
    // huge unsigned one and fails here too.
    if (count == 0 || count > frame.count - frame.next) Fail(at, "null run beyond the array");
    if (count > nullBudget_) Fail(at, "null runs exceed the memory budget");
    nullBudget_ -= count;
    return count;
  }

  // Must list the same records as the cases of ReadObjectRecord, or its default branch rejects
  // what was let through here.
  static bool DefinesObject(RecordType type) {
    switch (type) {
      case RecordType::BinaryObjectString:
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
      case RecordType::BinaryArray:
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString:
        return true;
      default:
        return false;
    }
  }

  ByteReader in_;
  size_t nullBudget_;
  MemberTypeResolver memberType_;
  Graph graph_;
  int32_t rootId_ = 0;
  std::vector<Frame> stack_;
  size_t maxDepth_;
  size_t maxMemory_;
  size_t memoryLeft_;
  // One flag per entry of the object table; false marks a placeholder.
  std::vector<bool> defined_;
  static constexpr uint32_t kNone = UINT32_MAX;
  size_t denseLimit_ = 0;
  size_t reserveBudget_ = 0;
  // Table index by the magnitude of the id, one vector for each sign.
  std::vector<uint32_t> positive_, negative_;
  std::unordered_map<int32_t, uint32_t> sparse_;
  // Keyed by the id of the object whose record carried the layout.
  std::unordered_map<int32_t, std::shared_ptr<const ClassLayout>> layouts_;
  std::unordered_map<int32_t, std::string> libraries_;
};

}  // namespace

// The offset is checked first because the decoder counts the bytes after it from the start. On
// failure the graph is empty and `end` is the offset passed in, not the place of the fault.
ReadResult ReadStream(std::span<const uint8_t> bytes, size_t offset, ReadLimits limits) {
  if (offset > bytes.size()) return ReadResult{false, "offset beyond the input", {}, offset};
  try {
    return Decoder(bytes, offset, limits).Run();
  } catch (const DecodeError& e) {
    return ReadResult{false, e.what(), {}, offset};
  } catch (const std::bad_alloc&) {
    return ReadResult{false, "out of memory while decoding", {}, offset};
  }
}

std::optional<PrimitiveType> SystemMemberType(const ClassLayout& layout,
                                              const std::string& member) {
  // An empty library marks a system class, and the rules below are meant for those alone.
  if (!layout.library.empty()) return {};
  if (layout.name.starts_with("System.Collections.Generic.List`1[[") &&
      (member == "_size" || member == "_version")) {
    return PrimitiveType::Int32;
  }
  if (member != "m_value" || !layout.name.starts_with("System.")) return {};
  // Drops the 7 characters of "System.", so System.Int32 leaves Int32 to compare with the
  // primitive names.
  std::string_view name = std::string_view(layout.name).substr(7);
  for (uint8_t p = 1; p <= uint8_t(PrimitiveType::UInt64); ++p) {
    if (p != 4 && PrimitiveName(PrimitiveType(p)) == name) return PrimitiveType(p);
  }
  return {};
}

// Each stream starts where the one before it ended. Graphs decoded before a fault stay in `out`.
std::string ReadStreams(std::span<const uint8_t> bytes, size_t count, std::vector<Graph>& out,
                        ReadLimits limits) {
  size_t offset = 0;
  for (size_t n = 0; count == 0 ? offset < bytes.size() : n < count; ++n) {
    ReadResult result = ReadStream(bytes, offset, limits);
    if (!result.ok) return "record " + std::to_string(n + 1) + ": " + result.error;
    offset = result.end;
    // Cannot go below zero, as a decoder uses at most the budget it was given. If the first stream
    // takes 10 MiB of 64, the second may take 54.
    limits.maxMemory -= result.memoryUsed;
    // The table keeps the room reserved while decoding (bounded by the input and the budget):
    // shrinking it would copy the whole table once more.
    out.push_back(std::move(result.graph));
  }
  return {};
}

}  // namespace Engine::Nrbf
