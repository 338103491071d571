// The file calls on POSIX: a path's bytes are the name, whatever they are.
#include "platform/Files.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace platform {

std::string UserDocumentsFolder() {
    const char* home = ::getenv("HOME");
    return home != nullptr ? home : "";
}

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

}  // namespace

FileState ExamineFile(const std::string& path) {
    struct stat info {};
    FileState state;
    if (::stat(path.c_str(), &info) != 0) {
        state.error = LastError();
        state.kind = errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown;
        return state;
    }
    state.kind = KindOf(info.st_mode);
    if (state.kind == FileKind::Regular) state.size = uintmax_t(info.st_size);
    return state;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

bool MakeFolders(const std::string& path, std::error_code& error) {
    error.clear();
    std::filesystem::create_directories(path, error);
    if (!error && ExamineFile(path).kind != FileKind::Folder) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    return !error;
}

bool RemoveFile(const std::string& path, std::error_code& error) {
    error.clear();
    if (std::remove(path.c_str()) != 0) error = LastError();
    return !error;
}

bool RemoveTree(const std::string& path, std::error_code& error) {
    error.clear();
    std::filesystem::remove_all(path, error);
    return !error;
}

std::vector<std::string> ListFolder(const std::string& path, std::error_code& error) {
    error.clear();
    std::vector<std::string> names;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        error = LastError();
        return names;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

std::string MakeTemporaryFolder(const std::string& prefix, std::error_code& error) {
    error.clear();
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    const std::string pattern =
        (error ? std::filesystem::path("/tmp") : base) / (prefix + "-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        error = LastError();
        return "";
    }
    error.clear();
    return name.data();
}

}  // namespace platform
