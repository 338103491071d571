// The file calls on Windows, through the W functions: every path in UTF-16.
#include "platform/Files.h"

#include <windows.h>

#include <shlobj.h>
#include <stdio.h>

#include <cerrno>

#include "platform/win32/SystemPath.h"
#include "platform/win32/WideText.h"

namespace platform {

std::string UserDocumentsFolder() {
    wchar_t path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
        return "";
    }
    return win32::Narrow(path);
}
namespace {

// The path a folder may have before CreateDirectoryW wants the \\?\ form: MAX_PATH less room
// for an 8.3 file name. Files get the same bound, which is simpler and as good.
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

std::error_code ErrnoCode(int value) {
    return std::error_code(value, std::generic_category());
}

// The Win32 errors a file call gives, as the errno values the messages are written for.
std::error_code CodeOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
            return ErrnoCode(ENOENT);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return ErrnoCode(EACCES);
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return ErrnoCode(EEXIST);
        case ERROR_FILENAME_EXCED_RANGE:
            return ErrnoCode(ENAMETOOLONG);
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return ErrnoCode(EINVAL);
        case ERROR_DIR_NOT_EMPTY:
            return ErrnoCode(ENOTEMPTY);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ErrnoCode(ENOSPC);
        default:
            return ErrnoCode(EIO);
    }
}

std::error_code LastError() {
    return CodeOf(GetLastError());
}

bool Prefixed(const std::wstring& path) {
    return path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0;
}

// The folder `path` is in, or "" at a root (C:\, \\server\share) or for a bare name.
std::string ParentOf(const std::string& path) {
    size_t end = path.find_last_not_of("\\/");
    if (end == std::string::npos) return "";
    const size_t cut = path.find_last_of("\\/", end);
    if (cut == std::string::npos) return "";
    const std::string parent = path.substr(0, cut);
    const bool root = parent.empty() || parent.back() == ':' ||
                      parent.find_first_not_of("\\/") == std::string::npos;
    return root ? "" : parent;
}

}  // namespace

namespace win32 {

bool SystemPath(const std::string& utf8, std::wstring& wide, std::error_code& error) {
    error.clear();
    if (utf8.empty()) {
        error = ErrnoCode(ENOENT);
        return false;
    }
    if (utf8.find('\0') != std::string::npos) {
        error = ErrnoCode(EINVAL);
        return false;
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           int(utf8.size()), nullptr, 0);
    if (length <= 0) {
        error = ErrnoCode(EILSEQ);
        return false;
    }
    wide.assign(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    if (wide.size() < kPlainPathLimit || Prefixed(wide)) return true;
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD got = size == 0 ? 0 : GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (got == 0 || got >= size) {
        error = LastError();
        return false;
    }
    full.resize(got);
    wide = full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    return true;
}

}  // namespace win32

using win32::SystemPath;

FileState ExamineFile(const std::string& path) {
    FileState state;
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!SystemPath(path, wide, state.error) ||
        !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        if (!state.error) state.error = LastError();
        state.kind = state.error == ErrnoCode(ENOENT) ? FileKind::Missing : FileKind::Unknown;
        return state;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        state.kind = FileKind::Folder;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        state.kind = FileKind::Device;
    } else {
        state.kind = FileKind::Regular;
        state.size = uintmax_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    }
    return state;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    // A path that ends in a separator names a folder, as on Linux, not the file before it.
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        errno = EISDIR;
        return nullptr;
    }
    std::wstring wide;
    std::error_code error;
    if (!SystemPath(path, wide, error)) {
        errno = error.value();
        return nullptr;
    }
    return _wfopen(wide.c_str(), win32::Widen(mode).c_str());
}

bool MakeFolders(const std::string& path, std::error_code& error) {
    const FileState state = ExamineFile(path);
    error.clear();
    if (state.kind == FileKind::Folder) return true;
    if (state.kind != FileKind::Missing) {
        error = state.error ? state.error : ErrnoCode(ENOTDIR);
        return false;
    }
    const std::string parent = ParentOf(path);
    if (!parent.empty() && !MakeFolders(parent, error)) return false;
    std::wstring wide;
    if (!SystemPath(path, wide, error)) return false;
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = LastError();
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path, std::error_code& error) {
    std::wstring wide;
    if (!SystemPath(path, wide, error)) return false;
    if (!DeleteFileW(wide.c_str())) error = LastError();
    return !error;
}

std::vector<std::string> ListFolder(const std::string& path, std::error_code& error) {
    std::vector<std::string> names;
    std::wstring wide;
    if (!SystemPath(path + "\\*", wide, error)) return names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        error = LastError();
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(win32::Narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool RemoveTree(const std::string& path, std::error_code& error) {
    const FileState state = ExamineFile(path);
    error.clear();
    if (state.kind == FileKind::Missing) return true;
    if (state.kind != FileKind::Folder) return RemoveFile(path, error);
    for (const std::string& name : ListFolder(path, error)) {
        if (!RemoveTree(path + "\\" + name, error)) return false;
    }
    std::wstring wide;
    if (error || !SystemPath(path, wide, error)) return false;
    if (!RemoveDirectoryW(wide.c_str())) error = LastError();
    return !error;
}

std::string MakeTemporaryFolder(const std::string& prefix, std::error_code& error) {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH) {
        error = LastError();
        return "";
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[32];
        swprintf(suffix, 32, L"-%08lx%02x", GetTickCount() ^ GetCurrentProcessId(), attempt);
        const std::wstring folder = base + win32::Widen(prefix) + suffix;
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            error.clear();
            return win32::Narrow(folder);
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error = LastError();
    return "";
}

}  // namespace platform
