#pragma once
// A readable JSON view of a decoded graph: every object with its type, members and values,
// references as {"ref": index}. For people looking into a device's files.

#include <string>

#include "engine/nrbf/nrbf.h"

namespace Engine::Nrbf {

std::string ToJson(const Graph& graph, int indent = 2);

// "yyyy-MM-ddTHH:mm:ss.fffffff" with "Z" for UTC values.
std::string FormatDateTime(const DateTime& value);
// "[-][d.]hh:mm:ss[.fffffff]" as .NET prints a TimeSpan.
std::string FormatTimeSpan(const TimeSpan& value);

}  // namespace Engine::Nrbf
