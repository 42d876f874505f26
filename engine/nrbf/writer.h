#pragma once
// Encodes an object graph as one MS-NRBF stream, record for record as .NET's BinaryFormatter
// writes the same graph: objects in breadth-first order from the root, each reference object
// written once and referenced afterwards, structs inline, repeated types by their first id.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/nrbf/nrbf.h"

namespace Engine::Nrbf {

// Appends one stream (header to message end) to `out`. A root that is a primitive value is
// boxed the way .NET boxes it (a system class with the member m_value). On failure returns
// false with a message and leaves `out` as it was.
bool WriteStream(const Graph& graph, std::vector<uint8_t>& out, std::string* error = nullptr);

}  // namespace Engine::Nrbf
