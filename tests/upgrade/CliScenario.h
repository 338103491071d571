#pragma once
// What the whole-run tests of kr9300e-upgrade run: its demo form (the real front end and core
// on the simulated card) on a folder of configuration files and small images of their own.

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

// Pauses run at this fraction of real time.
inline constexpr char kTestTimeScale[] = "0.05";

class CliScenario {
  public:
    // Both versions' files; the images carry this build year (before 2005: the date question).
    explicit CliScenario(uint16_t imageYear = 2009);

    const std::string& DataDir() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // The demo's command line: the tool's options and this folder, then the card's options
    // after the test time scale.
    std::vector<std::string> Args(const std::vector<std::string>& tool,
                                  const std::vector<std::string>& card = {}) const;

    // The number of data datagrams of the 2.00.00 image.
    static int SamsungDatagrams();
    // The segments' bytes of the image of hardware `version`, as they land in the flash.
    static std::vector<std::vector<uint8_t>> Segments(const std::string& version);

  private:
    TempDir m_dir;
};

// The path of kr9300e-upgrade_demo and of kr9300e-upgrade.
std::string DemoPath();
std::string ProgramPath();

// Lines of `text` (without their line ends; "\r\n" and "\n" alike).
std::vector<std::string> Lines(const std::string& text);
// A line's text after its "HH:MM:SS.mmm " stamp; empty when it has none.
std::string Unstamped(const std::string& line);
