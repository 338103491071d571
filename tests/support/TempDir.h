#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    // In the folder `parent` instead of the system's temporary folder.
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path + "/" + name.
    std::string File(const std::string& name) const;
    // Writes a file (creating folders on the way); returns its path.
    std::string Write(const std::string& name, const std::string& content) const;
    std::string Write(const std::string& name, const std::vector<uint8_t>& content) const;

  private:
    std::string m_path;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
