#pragma once
// A Windows program as a user unpacks it: copied with the four sample files into a folder
// with Chinese characters and a space in its name.

#include <cstdint>
#include <string>
#include <vector>

#include "support/UpgradeRig.h"

namespace wine_tests {

class ProgramFolder {
  public:
    // `exe`: the built program, copied into the folder under its own file name.
    explicit ProgramFolder(const std::string& exe);

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }
    const std::string& Exe() const { return m_exe; }
    void Remove(const std::string& name) const;
    void Replace(const std::string& name, const std::vector<uint8_t>& bytes) const;

  private:
    rig::ScenarioDir m_files;
    std::string m_path;
    std::string m_exe;
};

}  // namespace wine_tests
