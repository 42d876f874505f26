#pragma once
// Decodes MS-NRBF streams. Every input is untrusted: the decoder keeps its own stack (the
// input never drives recursion), sizes nothing from a count before the bytes are there, and
// reports any fault as an error instead of throwing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/nrbf/nrbf.h"

namespace Engine::Nrbf {

struct ReadResult {
  bool ok = false;
  std::string error;  // what was wrong and at which byte offset
  Graph graph;
  size_t end = 0;  // offset just past the stream's message end
};

struct ReadLimits {
  // Nulls that a run record may add beyond one per input byte (runs compress, memory does not).
  size_t extraNullSlots = size_t(1) << 20;
};

// Reads one stream (header up to message end) that starts at `offset`.
ReadResult ReadStream(std::span<const uint8_t> bytes, size_t offset = 0, ReadLimits limits = {});

// Reads `count` consecutive streams from the start (count 0: every stream up to the end).
// Stops at the first fault and returns its message; empty when all were read.
std::string ReadStreams(std::span<const uint8_t> bytes, size_t count, std::vector<Graph>& out);

}  // namespace Engine::Nrbf
