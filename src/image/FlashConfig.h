#pragma once
// Flash configuration files beside the program, and the paths of the images.

#include <string>

// Path kinds of GetDataFilePath.
inline constexpr int kPathSumsangCfg = 0;
inline constexpr int kPathHynixCfg = 1;
inline constexpr int kPathDatafileS = 2;
inline constexpr int kPathDatafileH = 3;

// Sets `path` to the program's folder followed by the file of `kind` (0 to 3); leaves it
// unchanged for any other kind.
void GetDataFilePath(std::string& path, int kind);

class CFlashConfig {
  public:
    virtual ~CFlashConfig() = default;
    // Takes the version text out of the card's first reply line into `version` (32 bytes),
    // and loads the configuration file of a supported version. 1 when the version is
    // recognised and its file was read to the end, 0 otherwise.
    int LoadForVersion(const char* reply, char* version);
};

// One line as read, without its line feed and with its carriage return. 0 when skipped.
int ParseConfigLine(const std::string& line);

// Sets the value that `key` names from `value` ("0x..."); any other key does nothing.
void SetConfigValue(const char* key, const char* value);
