#include "cardsim/FlashModel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Files.h"

namespace cardsim {
namespace {

constexpr uint64_t kAddressSpace = 1ull << 32;
constexpr uint32_t kWordBits = 64;  // bits of a written-mask word

std::string Hex32(uint64_t value) {
    char text[16];
    // An end address can be 0x100000000, one digit longer than usual; the buffer has room for it.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// The bits [from, to) of a word, 0 <= from < to <= kWordBits.
uint64_t BitRange(uint32_t from, uint32_t to) {
    // A shift by 64 is undefined for a 64-bit value, so a range up to the word's end gets its own
    // case. From 4 to 8 gives 0xFF without 0x0F, which is 0xF0.
    const uint64_t below = to == kWordBits ? ~uint64_t(0) : (uint64_t(1) << to) - 1;
    return below & ~((uint64_t(1) << from) - 1);
}

// Calls visit(word index, mask) for each word holding bits of [first, first + count).
template <typename Visit>
void ForEachWord(uint32_t first, uint32_t count, Visit visit) {
    // From bit 60 with a count of 10, the first step covers bits 60 to 63 of word 0 and the second
    // bits 0 to 5 of word 1. The visitor ends the walk early by returning false.
    const uint32_t end = first + count;
    for (uint32_t at = first; at < end;) {
        const uint32_t bit = at % kWordBits;
        const uint32_t upto = std::min<uint32_t>(kWordBits, bit + (end - at));
        if (!visit(at / kWordBits, BitRange(bit, upto))) return;
        at += upto - bit;
    }
}

}  // namespace

void FlashModel::Page::MarkWritten(uint32_t offset, uint32_t count) {
    ForEachWord(offset, count, [&](uint32_t word, uint64_t mask) {
        written[word] |= mask;
        return true;
    });
}

// Stops at the first word that lacks a bit. An empty range counts as written.
bool FlashModel::Page::AllWritten(uint32_t offset, uint32_t count) const {
    bool all = true;
    ForEachWord(offset, count, [&](uint32_t word, uint64_t mask) {
        all = (written[word] & mask) == mask;
        return all;
    });
    return all;
}

bool FlashModel::Page::Written(uint32_t offset) const {
    // Offset 70 is bit 6 of word 1.
    return (written[offset / kWordBits] >> (offset % kWordBits) & 1) != 0;
}

// Writing 32 bytes at 0xFFFFFFF0 stores 16 and logs a length of 16. An empty write is logged too
// but creates no page. Where writes overlap, the later bytes win.
void FlashModel::Write(uint8_t type, uint32_t loadAddr, uint32_t runAddr, const uint8_t* data,
                       size_t size) {
    const uint64_t end = std::min<uint64_t>(uint64_t(loadAddr) + size, kAddressSpace);
    m_writes.push_back(FlashWrite{type, loadAddr, runAddr, uint32_t(end - loadAddr)});
    for (uint64_t addr = loadAddr; addr < end;) {
        Page& page = m_pages[uint32_t(addr >> kPageBits)];
        const uint32_t offset = uint32_t(addr & (kPageSize - 1));
        // 32 bytes at 0x1FF0 become 16 at the end of page 1 and 16 at the start of page 2.
        const uint32_t count = uint32_t(std::min<uint64_t>(kPageSize - offset, end - addr));
        std::memcpy(page.bytes + offset, data + (addr - loadAddr), count);
        page.MarkWritten(offset, count);
        addr += count;
    }
}

// Calls visit(page or null, offset in page, offset in range, count) for each page's share.
template <typename Visit>
void FlashModel::ForEachPage(uint32_t addr, size_t len, Visit visit) const {
    // Pages that do not exist are visited as null and not created, so reading leaves the model
    // unchanged.
    const uint64_t end = std::min<uint64_t>(uint64_t(addr) + len, kAddressSpace);
    for (uint64_t at = addr; at < end;) {
        const auto found = m_pages.find(uint32_t(at >> kPageBits));
        const uint32_t offset = uint32_t(at & (kPageSize - 1));
        const uint32_t count = uint32_t(std::min<uint64_t>(kPageSize - offset, end - at));
        visit(found == m_pages.end() ? nullptr : &found->second, offset, size_t(at - addr), count);
        at += count;
    }
}

// The result has `len` bytes in every case; what lies in gaps or beyond the address space keeps
// the erased value.
std::vector<uint8_t> FlashModel::ReadFlash(uint32_t addr, size_t len) const {
    std::vector<uint8_t> out(len, kErased);
    ForEachPage(addr, len, [&](const Page* page, uint32_t offset, size_t into, uint32_t count) {
        if (!page) return;
        if (page->AllWritten(offset, count)) {
            std::memcpy(out.data() + into, page->bytes + offset, count);
            return;
        }
        // In a partly written page the other bytes are uninitialized, so each one needs its bit
        // checked.
        for (uint32_t i = 0; i < count; ++i) {
            if (page->Written(offset + i)) out[into + i] = page->bytes[offset + i];
        }
    });
    return out;
}

bool FlashModel::IsWritten(uint32_t addr, size_t len) const {
    // ForEachPage would clip such a range and judge only the part that fits, so it is refused
    // beforehand.
    if (uint64_t(addr) + len > kAddressSpace) return false;
    bool written = true;
    ForEachPage(addr, len, [&](const Page* page, uint32_t offset, size_t, uint32_t count) {
        written = written && page && page->AllWritten(offset, count);
    });
    return written;
}

// Merging needs ascending addresses, which the map's order by page number provides. Full pages 1
// and 2 become one extent at 0x1000 of length 0x2000.
std::vector<FlashExtent> FlashModel::Extents() const {
    std::vector<FlashExtent> extents;
    const auto add = [&extents](uint64_t addr, uint64_t length) {
        if (!extents.empty() && extents.back().addr + extents.back().length == addr) {
            extents.back().length += length;
        } else {
            extents.push_back(FlashExtent{uint32_t(addr), length});
        }
    };
    for (const auto& [number, page] : m_pages) {
        const uint64_t base = uint64_t(number) << kPageBits;
        if (page.AllWritten(0, kPageSize)) {
            add(base, kPageSize);
            continue;
        }
        for (uint32_t offset = 0; offset < kPageSize; ++offset) {
            if (page.Written(offset)) add(base + offset, 1);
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
    FILE* file = platform::OpenFile(path, "wb");
    if (!file) {
        message = "flash dump not written: cannot create " + path + ": " + std::strerror(errno);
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
