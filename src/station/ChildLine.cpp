#include "station/ChildLine.h"

namespace station {

ChildLine::ChildLine(const std::string& line)
    : raw(line), event(nlohmann::json::parse(line, nullptr, false)) {
    kind = Text("event");
}

std::string ChildLine::Text(const char* key) const {
    if (!event.is_object()) return "";
    const auto found = event.find(key);
    return found != event.end() && found->is_string() ? found->get<std::string>() : "";
}

int64_t ChildLine::Number(const char* key, int64_t absent) const {
    if (!event.is_object()) return absent;
    const auto found = event.find(key);
    return found != event.end() && found->is_number() ? found->get<int64_t>() : absent;
}

}  // namespace station
