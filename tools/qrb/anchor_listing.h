// The anchors as info and anchors list them, as text lines or as the JSON
// array of a report, written one anchor at a time: a file of many anchors is
// listed without a copy of its list in memory.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace qrbtool {

// One anchor as it is listed: its label as UTF-8 text.
struct ListedAnchor {
    std::uint32_t timeMs = 0;
    std::int32_t frame = 0;
    std::string label;
};

// The anchors to list: how many, and each by its place.
struct AnchorList {
    std::size_t count = 0;
    std::function<ListedAnchor(std::size_t)> at;
};

// One line per anchor on standard output: its time, its frame and its label
// made fit for one line.
void PrintAnchorLines(const AnchorList& anchors);

// The JSON object of head's members, then "anchors" (the list, each anchor
// as timeMs, frame and label), then tail's members, as a dump with an indent
// of 2 gives it; the object's closing brace is left to the caller.
void WriteObjectWithAnchors(std::ostream& out, const nlohmann::ordered_json& head, const AnchorList& anchors,
                            const nlohmann::ordered_json& tail);

}  // namespace qrbtool
