#pragma once
// The card's flash: sparse, written at the load addresses of the datagrams the card accepts.
// Bytes never written read as erased (0xFF).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cardsim {

struct FlashWrite {
    uint8_t type = 0;
    uint32_t loadAddr = 0;
    uint32_t runAddr = 0;
    uint32_t length = 0;
};

struct FlashExtent {
    uint32_t addr = 0;
    uint64_t length = 0;
};

class FlashModel {
  public:
    static constexpr uint8_t kErased = 0xFF;
    // A dump is the span from the lowest to the highest written byte; refused beyond this.
    static constexpr uint64_t kMaxDumpBytes = 256ull << 20;

    // Bytes that would lie beyond the 32-bit address space are not stored.
    void Write(uint8_t type, uint32_t loadAddr, uint32_t runAddr, const uint8_t* data, size_t size);

    std::vector<uint8_t> ReadFlash(uint32_t addr, size_t len) const;
    bool IsWritten(uint32_t addr, size_t len) const;  // every byte of the range
    const std::vector<FlashWrite>& Writes() const { return m_writes; }
    std::vector<FlashExtent> Extents() const;  // the written ranges, merged, in address order

    // Writes the span from the lowest to the highest written byte to `path` (gaps erased) and
    // says in `message` where it starts and how long it is, or why it was not written.
    bool DumpToFile(const std::string& path, std::string& message) const;

    void Clear();

  private:
    static constexpr uint32_t kPageBits = 12;
    static constexpr uint32_t kPageSize = 1u << kPageBits;
    struct Page {
        Page() {}  // bytes are only ever read where written: no need to clear them
        uint8_t bytes[kPageSize];
        uint64_t written[kPageSize / 64] = {};  // a bit per byte

        void MarkWritten(uint32_t offset, uint32_t count);
        bool AllWritten(uint32_t offset, uint32_t count) const;
        bool Written(uint32_t offset) const;
    };
    template <typename Visit>
    void ForEachPage(uint32_t addr, size_t len, Visit visit) const;

    std::map<uint32_t, Page> m_pages;  // by page number
    std::vector<FlashWrite> m_writes;
};

}  // namespace cardsim
