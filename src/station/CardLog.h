#pragma once
// The station's log: one record for every card, appended and flushed when the card ends, so
// that what is written survives a crash of the station or of a card's child. CSV (for a
// spreadsheet: UTF-8 with its byte order mark, a header row, CRLF) when the file name ends in
// .csv, else one JSON object a line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace station {

struct CardRecord {
    int card = 0;           // the station's count, from 1
    std::string startTime;  // ISO 8601 local time with its offset
    std::string endTime;
    std::string usbLocation;
    std::string atPort;
    std::string downloadPort;
    std::string hardwareVersion;
    std::string configFile;
    std::string imageFile;
    uint64_t imageSize = 0;
    std::string imageCrc;  // "0x1a2b"; empty when the image was not read
    std::string outcome;   // a word: completed, version-unreadable, ...
    std::string message;   // what the card's run said last, as the user saw it
    int exitCode = 0;
    uint64_t bytesSent = 0;
    double durationSeconds = 0;
};

// The columns, in the order of the CSV and of each JSON object's keys.
const std::vector<std::string>& CardRecordFields();
// The record's values in that order, as text.
std::vector<std::string> CardRecordValues(const CardRecord& record);

class CardLog {
  public:
    enum class Format { Csv, JsonLines };
    static Format FormatFor(const std::string& path);

    CardLog() = default;
    ~CardLog();
    CardLog(const CardLog&) = delete;
    CardLog& operator=(const CardLog&) = delete;

    // Opens `path` for appending (made when absent; a new CSV gets its header). False, with a
    // message naming the path, when it cannot be: the station then touches no card.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }

    // Appends one record and flushes it. False, with the reason, when it could not be written
    // whole (a full disk): the record is then not in the file, or only in part.
    bool Append(const CardRecord& record, std::string& error);

    // One record as its line in `format`, line end included.
    static std::string Line(const CardRecord& record, Format format);

  private:
    bool Write(const std::string& text, std::string& error);

    std::FILE* m_file = nullptr;
    std::string m_path;
    Format m_format = Format::JsonLines;
};

}  // namespace station
