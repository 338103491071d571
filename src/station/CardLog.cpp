#include "station/CardLog.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Platform.h"

namespace station {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& values) {
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) line += ',';
        line += CsvField(values[i]);
    }
    return line + "\r\n";
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// Whether the file ends in the middle of a line: what a crash during a write would leave.
bool EndsInsideALine(std::FILE* file) {
    if (std::fseek(file, -1, SEEK_END) != 0) return false;  // empty
    const int last = std::fgetc(file);
    std::fseek(file, 0, SEEK_END);
    return last != EOF && last != '\n';
}

}  // namespace

const std::vector<std::string>& CardRecordFields() {
    static const std::vector<std::string> fields = {
        "card",     "start",       "end",        "usb_location", "at_port",   "download_port",
        "hardware", "config_file", "image_file", "image_size",   "image_crc", "outcome",
        "message",  "exit_code",   "bytes_sent", "duration_s"};
    return fields;
}

std::vector<std::string> CardRecordValues(const CardRecord& r) {
    return {std::to_string(r.card),
            r.startTime,
            r.endTime,
            r.usbLocation,
            r.atPort,
            r.downloadPort,
            r.hardwareVersion,
            r.configFile,
            r.imageFile,
            std::to_string(r.imageSize),
            r.imageCrc,
            r.outcome,
            r.message,
            std::to_string(r.exitCode),
            std::to_string(r.bytesSent),
            Seconds(r.durationSeconds)};
}

CardLog::Format CardLog::FormatFor(const std::string& path) {
    const std::string lower = Lower(path);
    return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".csv") == 0 ? Format::Csv
                                                                                : Format::JsonLines;
}

CardLog::~CardLog() {
    if (m_file != nullptr) std::fclose(m_file);
}

bool CardLog::Open(const std::string& path, std::string& error) {
    std::FILE* file = platform::OpenFile(path, "a+b");
    if (file == nullptr) {
        error = "cannot open the log " + path + " for appending: " + std::strerror(errno);
        return false;
    }
    m_file = file;
    m_path = path;
    m_format = FormatFor(path);
    std::fseek(m_file, 0, SEEK_END);
    const bool empty = std::ftell(m_file) == 0;
    std::string start;
    if (!empty && EndsInsideALine(m_file)) start = m_format == Format::Csv ? "\r\n" : "\n";
    if (empty && m_format == Format::Csv) start = kUtf8Bom + CsvLine(CardRecordFields());
    return start.empty() || Write(start, error);
}

std::string CardLog::Line(const CardRecord& record, Format format) {
    const std::vector<std::string> values = CardRecordValues(record);
    if (format == Format::Csv) return CsvLine(values);
    nlohmann::ordered_json object;
    const std::vector<std::string>& fields = CardRecordFields();
    for (size_t i = 0; i < fields.size(); ++i) object[fields[i]] = values[i];
    object["card"] = record.card;
    object["image_size"] = record.imageSize;
    object["exit_code"] = record.exitCode;
    object["bytes_sent"] = record.bytesSent;
    object["duration_s"] = record.durationSeconds;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool CardLog::Append(const CardRecord& record, std::string& error) {
    if (m_file == nullptr) {
        error = "the log is not open";
        return false;
    }
    return Write(Line(record, m_format), error);
}

bool CardLog::Write(const std::string& text, std::string& error) {
    // One write of the whole line, so that a record is in the file whole or (on a crash in
    // the middle of it) as a line that the next open ends.
    const bool written = std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
    if (std::fflush(m_file) == 0 && written) return true;
    error = "cannot write to the log " + m_path + ": " + std::strerror(errno);
    std::clearerr(m_file);
    return false;
}

}  // namespace station
