#include "station/ChildLine.h"

namespace station {

ChildLine::ChildLine(const std::string& line)
    : raw(line), event(nlohmann::ordered_json::parse(line, nullptr, false)) {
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

double ChildLine::Decimal(const char* key, double absent) const {
    if (!event.is_object()) return absent;
    const auto found = event.find(key);
    return found != event.end() && found->is_number() ? found->get<double>() : absent;
}

CardFacts ChildLine::Facts() const {
    CardFacts facts;
    facts.atPort = Text("atPort");
    facts.usbLocation = Text("usbLocation");
    facts.downloadPort = Text("downloadPort");
    facts.configFile = Text("configFile");
    facts.imageFile = Text("imageFile");
    facts.imageSize = uint64_t(Number("imageSize", 0));
    facts.imageCrc = Text("imageCrc");
    return facts;
}

}  // namespace station
