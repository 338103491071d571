#include "station/TextLines.h"

namespace station {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

std::string OneLine(const std::string& text) {
    std::string line;
    for (const std::string& part : SplitLines(text)) {
        if (part.empty()) continue;
        if (!line.empty()) line += " ";
        line += part;
    }
    return line;
}

}  // namespace station
