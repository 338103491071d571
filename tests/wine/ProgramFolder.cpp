/*
 * Builds the program's folder inside a temporary directory that also keeps the original sample
 * files. Paths stay UTF-8 and are widened at each Win32 call.
 */
#include "ProgramFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/WideText.h"

namespace wine_tests {
namespace {

using platform::win32::Widen;

void Copy(const std::string& from, const std::string& to) {
    // FALSE lets the copy overwrite, which Replace relies on.
    ASSERT_TRUE(CopyFileW(Widen(from).c_str(), Widen(to).c_str(), FALSE)) << from << " " << to;
}

}  // namespace

// File() reads m_path, so m_path must stay declared before m_exe.
ProgramFolder::ProgramFolder(const std::string& exe)
    : m_path(m_files.Path() + "\\升级 工具"), m_exe(File(exe.substr(exe.find_last_of("\\/") + 1))) {
    rig::WriteSampleFiles(m_files);
    CreateDirectoryW(Widen(m_path).c_str(), nullptr);
    Copy(exe, m_exe);
    for (const char* file : {"sumsang.cfg", "hynix.cfg", "datafile_s", "datafile_h"}) {
        Copy(m_files.File(file), File(file));
    }
}

void ProgramFolder::Remove(const std::string& name) const {
    DeleteFileW(Widen(File(name)).c_str());
}

void ProgramFolder::Replace(const std::string& name, const std::vector<uint8_t>& bytes) const {
    Copy(m_files.Write(name + ".new", bytes), File(name));
}

}  // namespace wine_tests
