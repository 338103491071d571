#include "cardsim/FlashModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cardsim {
namespace {

constexpr uint64_t kAddressSpace = 1ull << 32;

std::string Hex32(uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

void FlashModel::Write(uint8_t type, uint32_t loadAddr, uint32_t runAddr, const uint8_t* data,
                       size_t size) {
    const uint64_t end = std::min<uint64_t>(uint64_t(loadAddr) + size, kAddressSpace);
    m_writes.push_back(FlashWrite{type, loadAddr, runAddr, uint32_t(end - loadAddr)});
    for (uint64_t addr = loadAddr; addr < end;) {
        Page& page = m_pages[uint32_t(addr >> kPageBits)];
        const uint32_t offset = uint32_t(addr & (kPageSize - 1));
        const uint32_t count = uint32_t(std::min<uint64_t>(kPageSize - offset, end - addr));
        std::memcpy(page.bytes + offset, data + (addr - loadAddr), count);
        for (uint32_t i = offset; i < offset + count; ++i) page.written.set(i);
        addr += count;
    }
}

// Calls visit(page or null, offset in page, offset in range, count) for each page's share.
template <typename Visit>
void FlashModel::ForEachPage(uint32_t addr, size_t len, Visit visit) const {
    const uint64_t end = std::min<uint64_t>(uint64_t(addr) + len, kAddressSpace);
    for (uint64_t at = addr; at < end;) {
        const auto found = m_pages.find(uint32_t(at >> kPageBits));
        const uint32_t offset = uint32_t(at & (kPageSize - 1));
        const uint32_t count = uint32_t(std::min<uint64_t>(kPageSize - offset, end - at));
        visit(found == m_pages.end() ? nullptr : &found->second, offset, size_t(at - addr), count);
        at += count;
    }
}

std::vector<uint8_t> FlashModel::ReadFlash(uint32_t addr, size_t len) const {
    std::vector<uint8_t> out(len, kErased);
    ForEachPage(addr, len, [&](const Page* page, uint32_t offset, size_t into, uint32_t count) {
        for (uint32_t i = 0; page && i < count; ++i) {
            if (page->written.test(offset + i)) out[into + i] = page->bytes[offset + i];
        }
    });
    return out;
}

bool FlashModel::IsWritten(uint32_t addr, size_t len) const {
    if (uint64_t(addr) + len > kAddressSpace) return false;
    bool written = true;
    ForEachPage(addr, len, [&](const Page* page, uint32_t offset, size_t, uint32_t count) {
        for (uint32_t i = 0; written && i < count; ++i) {
            written = page && page->written.test(offset + i);
        }
    });
    return written;
}

std::vector<FlashExtent> FlashModel::Extents() const {
    std::vector<FlashExtent> extents;
    for (const auto& [number, page] : m_pages) {
        const uint64_t base = uint64_t(number) << kPageBits;
        for (uint32_t offset = 0; offset < kPageSize; ++offset) {
            if (!page.written.test(offset)) continue;
            const uint64_t addr = base + offset;
            if (!extents.empty() && extents.back().addr + extents.back().length == addr) {
                ++extents.back().length;
            } else {
                extents.push_back(FlashExtent{uint32_t(addr), 1});
            }
        }
    }
    return extents;
}

bool FlashModel::DumpToFile(const std::string& path, std::string& message) const {
    const std::vector<FlashExtent> extents = Extents();
    const uint64_t first = extents.empty() ? 0 : extents.front().addr;
    const uint64_t end = extents.empty() ? 0 : extents.back().addr + extents.back().length;
    if (end - first > kMaxDumpBytes) {
        message = "flash dump not written: the written bytes span " + Hex32(first) + " to " +
                  Hex32(end) + ", more than " + std::to_string(kMaxDumpBytes >> 20) + " MiB";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        message = "flash dump not written: cannot create " + path;
        return false;
    }
    bool ok = true;
    constexpr size_t kChunk = 1 << 20;
    for (uint64_t at = first; at < end && ok; at += kChunk) {
        const size_t count = size_t(std::min<uint64_t>(kChunk, end - at));
        const std::vector<uint8_t> bytes = ReadFlash(uint32_t(at), count);
        ok = std::fwrite(bytes.data(), 1, count, file) == count;
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        message = "flash dump not written completely: write error on " + path;
        return false;
    }
    message = "flash dump " + path + ": " + std::to_string(end - first) + " bytes from " +
              Hex32(first) + " (unwritten bytes 0xFF)";
    return true;
}

void FlashModel::Clear() {
    m_pages.clear();
    m_writes.clear();
}

}  // namespace cardsim
