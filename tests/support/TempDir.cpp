#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/Files.h"

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
    thread_local std::mt19937 names{std::random_device{}()};
    const std::filesystem::path root(parent);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "dlv-test-%08x", unsigned(names()));
        std::error_code error;
        if (std::filesystem::create_directory(root / name, error)) {
            m_path = (root / name).string();
            return;
        }
        if (error) break;
    }
    std::abort();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::File(const std::string& name) const {
    return m_path + "/" + name;
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
    return Write(name, std::vector<uint8_t>(content.begin(), content.end()));
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& content) const {
    const std::string path = File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    return path;
}

// Through the platform layer, so that a folder with a Chinese name opens on Windows too.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = platform::OpenFile(path, "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
        std::fclose(file);
    }
    return bytes;
}
