#pragma once
// The file calls of every layer, tool and demo, on paths in UTF-8, the form every layer keeps
// paths in. On Windows a path reaches the system in UTF-16 (a narrow path would be read in the
// ANSI code page, so a folder with Chinese characters in its name would not open), and in the
// \\?\ form when it is longer than MAX_PATH. A path that is not UTF-8 fails there with
// EILSEQ rather than reaching the system under another name; on Linux its bytes are the name.
// Errors are errno values (std::generic_category) on every system, so messages read alike.

#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

enum class FileKind {
    Missing,  // nothing at the path (or a folder on the way is missing)
    Unknown,  // cannot be looked at: `error` says why
    Regular,
    Folder,
    Device,
    Pipe,
    Socket,
    Other,
};

struct FileState {
    FileKind kind = FileKind::Missing;
    uintmax_t size = 0;     // of a regular file
    std::error_code error;  // why it is Missing or Unknown
};

// What is at `path`, links followed, without opening it.
FileState ExamineFile(const std::string& path);

// std::fopen for a path in UTF-8; errno says why it returned null.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The size of a regular file, as std::filesystem::file_size gives it.
uintmax_t FileSize(const std::string& path, std::error_code& error);

// The folder and every missing folder above it; true when it is a folder afterwards.
bool MakeFolders(const std::string& path, std::error_code& error);

// Removes one file; false with the reason when it could not.
bool RemoveFile(const std::string& path, std::error_code& error);

// Removes a folder with everything in it (a file too); nothing there is no error.
bool RemoveTree(const std::string& path, std::error_code& error);

// The names in a folder, "." and ".." left out, in no particular order.
std::vector<std::string> ListFolder(const std::string& path, std::error_code& error);

// A new, empty folder in the system's temporary folder whose name starts with `prefix`
// (ASCII); its path, or "" with the reason.
std::string MakeTemporaryFolder(const std::string& prefix, std::error_code& error);

// The user's own folder for documents (Windows: Documents; elsewhere: the home folder); ""
// when the system names none.
std::string UserDocumentsFolder();

}  // namespace platform
