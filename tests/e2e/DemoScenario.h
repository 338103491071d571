#pragma once
// What a whole-program test runs: the demo (the real window and core on the simulated card)
// as a child process, offscreen, on a folder of configuration files and images of the test's
// own; and how it checks the card's flash afterwards.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/TempDir.h"

namespace e2e {

// Pauses run at this fraction of real time: a whole upgrade takes well under a second.
inline constexpr double kTimeScale = 0.05;
inline constexpr uint32_t kChildBoundMs = 120000;

// One segment of a test image and where each version's configuration loads it.
struct TestSegment {
    int entry;
    std::vector<uint8_t> data;
    uint32_t loadAddr;
};

// The two hardware versions' files: configuration, payload size, image segments.
struct VersionFiles {
    std::string version;
    std::string configName;
    std::string imageName;
    uint32_t payloadSize;
    std::vector<TestSegment> segments;
};
void PrintTo(const VersionFiles& files, std::ostream* os);
VersionFiles SamsungFiles();
VersionFiles HynixFiles();

// The configuration file text of `files` (CR LF lines) and its image.
std::string ConfigText(const VersionFiles& files);
std::vector<uint8_t> ImageOf(const VersionFiles& files, uint16_t year = 2009);

class DemoScenario {
  public:
    // A folder with both versions' configuration files and images.
    DemoScenario();

    const std::string& DataDir() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void RemoveFile(const std::string& name) const;
    std::string FlashDumpPath() const { return m_dir.File("flash.bin"); }
    std::string GrabsDir() const { return m_dir.File("grabs"); }

    // The demo on this folder with the test time scale, and `extra` options; `env` is set on top
    // of the offscreen platform ("NAME=value").
    ChildResult RunDemo(const std::vector<std::string>& extra,
                        const std::vector<std::string>& env = {}) const;

    // Whether the flash dump holds every segment of `files` at its load address.
    bool FlashHolds(const VersionFiles& files, std::string& why) const;

  private:
    TempDir m_dir;
};

// The demo as a child, offscreen, with these options and no others.
ChildResult RunDemoWith(const std::vector<std::string>& options, uint32_t boundMs = kChildBoundMs,
                        const std::vector<std::string>& env = {});

// How often `line` stands as a whole line in `output`.
int CountLines(const std::string& output, const std::string& line);

}  // namespace e2e
