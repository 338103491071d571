#pragma once

#include <string>

// Checks an image before any download: CRC trailer, rrload rule, build date (asking the user
// about an old one), type bytes, length. 1: accepted, 0: rejected with its message. Ends the
// process when the file cannot be opened (exit code 1) or its CRC does not match (exit code 0).
int VerifyImageFile(const std::string& path);
