#pragma once
// How an upgrade goes, as values beside the texts the window shows: the card's hardware
// version, the bytes sent, and how the upgrade ended. The core reports each fact where it is
// decided; a front end that wants them registers a sink (the command line does, the windows
// show their texts and register none).

#include <cstdint>
#include <string>

enum class UpgradeOutcome {
    Completed,           // the card confirmed the end of the download
    VersionUnreadable,   // the card's reply to the version query has no version
    VersionUnsupported,  // no configuration for the card's version
    ImageMissing,        // no image for the card's version
    ImageUnreadable,     // the image cannot be opened or read, or is not an image
    ImageCrcError,       // the image's CRC trailer does not match
    DateDeclined,        // the image's date was turned down at the question
    PortNotOpened,       // the card's download port could not be opened
    LinkError,           // the port went away or the card stopped answering
    DeviceError,         // a data reply carried an error code (the code beside it)
    FinalReplyError,     // the final reply was not the completion code (the code beside it)
    Cancelled,           // the front end ended the upgrade (Ctrl-C, SIGTERM, a lost terminal)
};

enum class CardPort { At, Download };

class UpgradeFacts {
  public:
    virtual ~UpgradeFacts() = default;
    virtual void HardwareVersion(const std::string& version) = 0;
    // The port of the card that was opened, by its name in the port list.
    virtual void PortTaken(CardPort /*port*/, const std::string& /*name*/) {}
    // The configuration file read for the card's version.
    virtual void Configuration(const std::string& /*path*/) {}
    // The image checked: its size, and its CRC as computed when the check got that far.
    virtual void ImageChecked(const std::string& /*path*/, uint64_t /*size*/, bool /*crcRead*/,
                              uint16_t /*crc*/) {}
    // `percent` as the transfer puts it on the bar.
    virtual void Progress(int64_t sent, int64_t total, int percent) = 0;
    // `code`: the card's reply code for DeviceError and FinalReplyError, else 0.
    virtual void Outcome(UpgradeOutcome outcome, int code) = 0;
};

// The sink, or null for none; it is called on the thread that decided the fact.
void SetUpgradeFacts(UpgradeFacts* facts);

void ReportHardwareVersion(const std::string& version);
void ReportPortTaken(CardPort port, const std::string& name);
void ReportConfiguration(const std::string& path);
void ReportImageChecked(const std::string& path, uint64_t size, bool crcRead, uint16_t crc);
void ReportProgress(int64_t sent, int64_t total, int percent);
void ReportOutcome(UpgradeOutcome outcome, int code = 0);
