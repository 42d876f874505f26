#pragma once
// Decodes MS-NRBF streams. Every input is untrusted: the decoder keeps its own stack (the
// input never drives recursion), sizes nothing from a count before the bytes are there, and
// reports any fault as an error instead of throwing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/nrbf/nrbf.h"

namespace Engine::Nrbf {

struct ReadResult {
  bool ok = false;
  std::string error;  // what was wrong and at which byte offset
  Graph graph;
  size_t end = 0;         // offset just past the stream's message end
  size_t memoryUsed = 0;  // what the graph takes, as the memory budget counts it
};

// Classes written without member types store primitive members as bare values, which only a
// reader that knows the class can decode. This names the primitive members of known classes.
using MemberTypeResolver = std::function<std::optional<PrimitiveType>(const ClassLayout& layout,
                                                                      const std::string& member)>;

// Knows mscorlib's List<T> (_size, _version) and boxed primitives (System.Int32's m_value...).
std::optional<PrimitiveType> SystemMemberType(const ClassLayout& layout, const std::string& member);

struct ReadLimits {
  // Nulls that a run record may add beyond one per input byte (runs compress, memory does not).
  size_t extraNullSlots = size_t(1) << 20;
  MemberTypeResolver memberType = SystemMemberType;
  // Objects nested inside objects still being filled; the device's files nest a few levels.
  size_t maxDepth = 1000;
  // Memory the decoded objects may take (estimated from their count and slots); a small input
  // can describe far more objects than its own size.
  size_t maxMemory = size_t(64) << 20;
};

// Reads one stream (header up to message end) that starts at `offset`.
ReadResult ReadStream(std::span<const uint8_t> bytes, size_t offset = 0, ReadLimits limits = {});

// Reads `count` consecutive streams from the start (count 0: every stream up to the end).
// Stops at the first fault and returns its message; empty when all were read. The streams share
// one memory budget.
std::string ReadStreams(std::span<const uint8_t> bytes, size_t count, std::vector<Graph>& out,
                        ReadLimits limits = {});

}  // namespace Engine::Nrbf
