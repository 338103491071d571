/*
 * Keeps a rack as a folder with one file per seat, named after the seat's USB location. The file
 * holds the card's options, and its existence is what says that the card is plugged in. Start
 * writes the files, ListPorts looks for them afresh at each call, and TakeSeat reads one and
 * deletes it, so the folder is all that the station and its children share. The folder's path
 * travels from ChildArguments to TakeRackFolder, and PlaceInSeat gives both sides the same
 * location and port names for a seat.
 */
#include "demo/StationRackPorts.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "cardsim/CardRack.h"
#include "demo/DemoOptions.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace demo {
namespace {

constexpr int kMaxSeats = 99;  // as CardRack::Seat numbers them

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The seat whose card is plugged in at `location`; -1 when none is.
int SeatAt(const std::string& location) {
    for (int seat = 0; seat < kMaxSeats; ++seat) {
        if (cardsim::CardRack::Seat(seat).usbLocation == location) return seat;
    }
    return -1;
}

bool ParseSeatOptions(const std::vector<std::string>& options, DemoOptions& parsed,
                      std::string& error) {
    std::vector<std::string> args = options;
    // ParseDemoOptions takes a main-style argv, so a program name fills the first place. The other
    // pointers lead into the local copy `args`, which must not change size until the parse is
    // done.
    std::vector<char*> argv = {const_cast<char*>("kr9300e-upgrade_demo")};
    for (std::string& arg : args) argv.push_back(arg.data());
    return ParseDemoOptions(int(argv.size()), argv.data(), parsed, error);
}

// One option a line; an option with a line break in it cannot be written so.
bool WriteOptions(const std::string& path, const std::vector<std::string>& options,
                  std::string& error) {
    std::string text;
    for (const std::string& option : options) {
        if (option.find('\n') != std::string::npos) {
            error = std::string("模拟机架的数据卡选项不能含换行 / ") +
                    "a rack's card option cannot hold a line break: " + option;
            return false;
        }
        text += option + "\n";
    }
    // Binary here and in ReadOptions, so that a line break stays the single byte the reader splits
    // at, on Windows too.
    const File file(platform::OpenFile(path, "wb"));
    if (!file || std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
        error = "无法写入 / cannot write " + path + ": " + std::generic_category().message(errno);
        return false;
    }
    return true;
}

bool ReadOptions(const std::string& path, std::vector<std::string>& options, std::string& error) {
    const File file(platform::OpenFile(path, "rb"));
    if (!file) {
        error =
            "该位置的模拟数据卡已不在机架上 / the card of the seat is not in the rack: " + path +
            ": " + std::generic_category().message(errno);
        return false;
    }
    // Cleared only once the file is open: when the card is gone, the caller's list stays as it
    // was.
    options.clear();
    std::string line;
    // `c` is an int so that EOF stays distinct from each byte value. An option is added at its
    // line break, so "--reply\n0x02\n" gives two options and an empty line gives an empty one;
    // text after the last break would be dropped, which is why WriteOptions ends every option with
    // one.
    for (int c; (c = std::fgetc(file.get())) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        options.push_back(line);
        line.clear();
    }
    return true;
}

}  // namespace

StationRackPorts::~StationRackPorts() {
    // Unregisters first, so that the platform is not left with a pointer to a destroyed rack; a
    // port system set by someone else since then stays in place.
    if (&platform::CurrentPortSystem() == this) platform::SetPortSystem(nullptr);
    std::error_code error;
    if (!m_folder.empty()) platform::RemoveTree(m_folder, error);
}

bool StationRackPorts::Start(const std::vector<std::vector<std::string>>& seatOptions,
                             std::string& error) {
    if (seatOptions.size() > size_t(kMaxSeats)) {
        error = "模拟机架最多有 " + std::to_string(kMaxSeats) + " 个位置 / a rack has at most " +
                std::to_string(kMaxSeats) + " seats";
        return false;
    }
    std::error_code made;
    m_folder = platform::MakeTemporaryFolder("dlv-rack", made);
    if (m_folder.empty()) {
        error = "无法创建模拟机架的文件夹 / cannot make the rack's folder: " + made.message();
        return false;
    }
    for (size_t seat = 0; seat < seatOptions.size(); ++seat) {
        DemoOptions parsed;
        if (!ParseSeatOptions(seatOptions[seat], parsed, error)) return false;
        PlaceInSeat(cardsim::CardRack::Seat(int(seat)).usbLocation, parsed.card);
        // Must come before WriteOptions, since SeatFile finds the file's name in m_seats. The file
        // gets the options as given, not the parsed card: the child parses them again for itself.
        // After a failure here the folder stays until the destructor removes it.
        m_seats.push_back(parsed.card);
        if (!WriteOptions(SeatFile(int(seat)), seatOptions[seat], error)) return false;
    }
    platform::Trace("card: a rack of " + std::to_string(m_seats.size()) + " cards in " + m_folder);
    return true;
}

std::string StationRackPorts::SeatFile(int seat) const {
    return m_folder + platform::PathSeparator() + m_seats[size_t(seat)].usbLocation;
}

std::vector<platform::PortInfo> StationRackPorts::ListPorts() {
    std::vector<platform::PortInfo> ports;
    for (size_t seat = 0; seat < m_seats.size(); ++seat) {
        // The file is looked up on disk each time because the child that takes the card is another
        // process; its deletion is the only sign this one gets.
        if (platform::ExamineFile(SeatFile(int(seat))).kind != platform::FileKind::Regular) {
            continue;  // taken by its child
        }
        const cardsim::CardConfig& card = m_seats[seat];
        platform::PortInfo port(card.atPortName, card.AtDescription(), card.atPortName);
        port.usbLocation = card.usbLocation;
        ports.push_back(port);
    }
    return ports;
}

platform::SerialPortHandle StationRackPorts::OpenPort(const std::string&) {
    return nullptr;
}

std::vector<std::string> StationRackPorts::ChildArguments() const {
    return {kRackSeatOption, m_folder};
}

bool TakeRackFolder(std::vector<std::string>& cardOptions, std::string& folder) {
    // An option in last place has no folder after it and does not count. Only the first pair is
    // taken: from {"--time-scale", "0.1", "--rack-seat", "F"} it is found at i = 2, and the first
    // two entries remain.
    for (size_t i = 0; i + 1 < cardOptions.size(); ++i) {
        if (cardOptions[i] != kRackSeatOption) continue;
        folder = cardOptions[i + 1];
        cardOptions.erase(cardOptions.begin() + long(i), cardOptions.begin() + long(i) + 2);
        return true;
    }
    return false;
}

bool TakeSeat(const std::string& folder, const std::string& location,
              std::vector<std::string>& options, std::string& error) {
    // Checked before the location becomes part of a path, so that only a seat's own name can pick
    // a file in the folder.
    if (SeatAt(location) < 0) {
        const std::string where = "\"" + location + "\"";
        error = "模拟机架在USB位置 " + where +
                " 没有座位 / no seat of the rack is at USB location " + where;
        return false;
    }
    const std::string path = folder + platform::PathSeparator() + location;
    if (!ReadOptions(path, options, error)) return false;
    std::error_code removed;
    // Removed only after a good read, so a card whose options could not be read stays in the rack.
    // From here on the parent's ListPorts leaves the seat out.
    if (!platform::RemoveFile(path, removed)) {
        error = "无法从机架上取出模拟数据卡 / cannot take the card out of the rack: " + path +
                ": " + removed.message();
        return false;
    }
    platform::Trace("card: taken out of the rack at " + location);
    return true;
}

void PlaceInSeat(const std::string& location, cardsim::CardConfig& card) {
    const int seat = SeatAt(location);
    // For a location that is no seat the card keeps the names it has; the caller is not told.
    if (seat < 0) return;
    const cardsim::CardConfig place = cardsim::CardRack::Seat(seat);
    card.usbLocation = place.usbLocation;
    card.atPortName = place.atPortName;
    card.downloadPortName = place.downloadPortName;
}

}  // namespace demo
