#pragma once
// One line of a card's child: one of its events as a JSON object (what --json writes), or a
// line that is none, as it stands.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "station/CardRecorder.h"

namespace station {

struct ChildLine {
    explicit ChildLine(const std::string& line);

    bool IsEvent() const { return event.is_object(); }
    // The event's text field `key`; empty when it has none.
    std::string Text(const char* key) const;
    // The event's number field `key`; `absent` when it has none.
    int64_t Number(const char* key, int64_t absent) const;
    double Decimal(const char* key, double absent) const;
    // A "facts" event's facts.
    CardFacts Facts() const;

    std::string raw;
    nlohmann::ordered_json event;  // an object, or discarded when the line is no event
    std::string kind;              // the event's "event"
};

}  // namespace station
