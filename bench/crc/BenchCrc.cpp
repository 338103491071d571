// CRC-16/XMODEM and frame building: ours (each form, and the one CalcCrc16 chooses) against
// the bit-by-bit reference, Boost's table CRC and a plain builder (byte-table CRC,
// byte-at-a-time stuffing). Before measuring, every CRC is checked to give the same results.

#include <benchmark/benchmark.h>

#include <array>
#include <boost/crc.hpp>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "link/Crc16.h"
#include "link/Datagram.h"

namespace {

// One mebibyte, which still fits the int32_t length that the CRC calls take.
constexpr size_t kCrcBytes = 1 << 20;
constexpr int32_t kPayloadBytes = 128 * 1024;

// The fixed seed gives the same bytes on every run, so timings from separate runs compare like
// with like. The cast keeps the low 8 bits of each 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t count) {
    std::mt19937 rng(2009);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

// Filled on the first call and shared afterwards. The check in main makes that first call, so
// generating the bytes is never timed.
const std::vector<uint8_t>& CrcInput() {
    static const std::vector<uint8_t> bytes = RandomBytes(kCrcBytes);
    return bytes;
}

void BM_Crc16_Bitwise(benchmark::State& state) {
    const std::vector<uint8_t>& data = CrcInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcCrc16Bitwise(data.data(), int32_t(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc16_Bitwise);

void BM_Crc16_Ours(benchmark::State& state) {
    const std::vector<uint8_t>& data = CrcInput();
    for (auto _ : state) benchmark::DoNotOptimize(CalcCrc16(data.data(), int32_t(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // The label tells which of the single-form results this one should match on the present CPU.
    state.SetLabel(ChosenCrc16Form().name);
}
BENCHMARK(BM_Crc16_Ours);

uint16_t BoostCrc(const std::vector<uint8_t>& data) {
    boost::crc_xmodem_t crc;
    crc.process_bytes(data.data(), data.size());
    return crc.checksum();
}

void BM_Crc16_Boost(benchmark::State& state) {
    const std::vector<uint8_t>& data = CrcInput();
    for (auto _ : state) benchmark::DoNotOptimize(BoostCrc(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc16_Boost);

// One form of ours, called directly; skipped where this CPU cannot run it.
void RunForm(benchmark::State& state, const char* name) {
    // Stays null when no form has this name.
    const Crc16Form* form = nullptr;
    for (const Crc16Form& f : Crc16Forms()) {
        if (std::string_view(f.name) == name) form = &f;
    }
    // The null test must come first, as supported() is called through the pointer. Returning
    // before the state loop keeps update() from running on a CPU that lacks its instructions.
    if (form == nullptr || !form->supported()) {
        state.SkipWithError("this CPU (or build) cannot run it");
        return;
    }
    const std::vector<uint8_t>& data = CrcInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(form->update(0, data.data(), int32_t(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Crc16_Slicing(benchmark::State& state) {
    RunForm(state, "slicing");
}
BENCHMARK(BM_Crc16_Slicing);

void BM_Crc16_Clmul(benchmark::State& state) {
    RunForm(state, "clmul");
}
BENCHMARK(BM_Crc16_Clmul);

void BM_Crc16_Vpclmul(benchmark::State& state) {
    RunForm(state, "vpclmul");
}
BENCHMARK(BM_Crc16_Vpclmul);

// Boost 1.74's crc_xmodem_t is a reflected CRC under the name; the ratios against it only
// mean something while it computes the same CRC as ours.
bool SameCrcEverywhere() {
    // "123456789" is the customary check input for CRCs; for CRC-16/XMODEM the result is 0x31C3.
    const std::vector<uint8_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const std::vector<uint8_t>& data = CrcInput();
    const uint16_t expected = CalcCrc16Bitwise(data.data(), int32_t(data.size()));
    // The known value ties Boost to the right CRC without relying on our code; agreement on the
    // random data then ties the bitwise form, and through it the others, to Boost.
    bool same = BoostCrc(digits) == 0x31C3 && BoostCrc(data) == expected &&
                CalcCrc16(data.data(), int32_t(data.size())) == expected;
    for (const Crc16Form& form : Crc16Forms()) {
        if (form.supported())
            same = same && form.update(0, data.data(), int32_t(data.size())) == expected;
    }
    return same;
}

// The baseline builder: the unstuffed datagram in a temporary buffer (allocated once here,
// not per frame), a byte-table CRC over it, then one byte at a time into the frame.
class PlainBuilder {
  public:
    // Each entry is the CRC of one byte from a zero start. For b = 1, seven shifts take 0x0100 to
    // 0x8000; the eighth finds the top bit set, shifts it out and leaves 0x1021.
    PlainBuilder() {
        for (int b = 0; b < 256; ++b) {
            uint16_t crc = uint16_t(b << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc & 0x8000) != 0 ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
            }
            m_table[size_t(b)] = crc;
        }
    }

    // Returns the frame length with both flags. The caller must provide room for the worst case,
    // every body byte escaped: 2 * (nLength + 11) + 2 bytes.
    int32_t Build(uint8_t* frame, const DatagramDesc& desc) {
        // The 11 extra bytes are the type (1), two addresses (4 each) and the CRC (2).
        m_body.resize(size_t(desc.nLength) + 11);
        uint8_t* body = m_body.data();
        body[0] = desc.byType;
        for (int k = 0; k < 4; ++k) {
            // Addresses go low byte first: 0x00460000 becomes 00 00 46 00.
            body[1 + k] = uint8_t(desc.dwLoadAddr >> (8 * k));
            body[5 + k] = uint8_t(desc.dwRunAddr >> (8 * k));
        }
        std::copy(desc.pPayload, desc.pPayload + desc.nLength, body + 9);
        uint16_t crc = 0;
        for (int32_t i = 0; i < desc.nLength + 9; ++i) {
            // The CRC's top byte, combined with the data byte, picks the entry that replaces eight
            // single-bit steps. The cast drops the bits shifted past 16.
            crc = uint16_t((crc << 8) ^ m_table[((crc >> 8) ^ body[i]) & 0xFF]);
        }
        // The CRC covers type, addresses and payload, and is stored low byte first: 0x31C3 would
        // be C3 31.
        body[desc.nLength + 9] = uint8_t(crc);
        body[desc.nLength + 10] = uint8_t(crc >> 8);
        int32_t out = 0;
        frame[out++] = 0x7E;
        // Addresses and CRC are stuffed as well as the payload, so 0x7E appears in the frame only
        // as its first and last byte.
        for (size_t i = 0; i < m_body.size(); ++i) {
            const uint8_t b = body[i];
            if (b == 0x7E || b == 0x7D) {
                frame[out++] = 0x7D;
                // 0x7E becomes 7D 5E and 0x7D becomes 7D 5D.
                frame[out++] = uint8_t(b ^ 0x20);
            } else {
                frame[out++] = b;
            }
        }
        frame[out++] = 0x7E;
        return out;
    }

  private:
    std::array<uint16_t, 256> m_table{};
    std::vector<uint8_t> m_body;
};

// The descriptor only points into the payload, which must outlive it.
DatagramDesc Descriptor(const std::vector<uint8_t>& payload) {
    DatagramDesc desc;
    desc.byType = 0x80;
    desc.dwLoadAddr = 0x00460000;
    desc.dwRunAddr = 0xFFFFFFFF;
    desc.pPayload = payload.data();
    desc.nLength = int32_t(payload.size());
    return desc;
}

const std::vector<uint8_t>& RandomPayload() {
    static const std::vector<uint8_t> bytes = RandomBytes(kPayloadBytes);
    return bytes;
}

// Every byte needs an escape, so the 128 KiB payload takes 256 KiB in the frame.
const std::vector<uint8_t>& FlagPayload() {
    static const std::vector<uint8_t> bytes(kPayloadBytes, 0x7E);
    return bytes;
}

template <typename BuildFn>
void RunBuilder(benchmark::State& state, const std::vector<uint8_t>& payload, BuildFn build) {
    const DatagramDesc desc = Descriptor(payload);
    // Sized for the longest frame and allocated before the loop, so allocation is not timed.
    std::vector<uint8_t> frame(size_t(MaxFrameLength(desc.nLength)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(build(frame.data(), desc));
        benchmark::ClobberMemory();
    }
    // Counts payload bytes, not stuffed ones, so rates for both payloads share one basis.
    state.SetBytesProcessed(int64_t(state.iterations()) * desc.nLength);
}

void BM_BuildDatagram_Plain(benchmark::State& state) {
    // Constructed outside the timed loop, which leaves out the cost of filling the table.
    PlainBuilder plain;
    RunBuilder(state, RandomPayload(),
               [&](uint8_t* frame, const DatagramDesc& desc) { return plain.Build(frame, desc); });
}
BENCHMARK(BM_BuildDatagram_Plain);

void BM_BuildDatagram_PlainAllFlags(benchmark::State& state) {
    PlainBuilder plain;
    RunBuilder(state, FlagPayload(),
               [&](uint8_t* frame, const DatagramDesc& desc) { return plain.Build(frame, desc); });
}
BENCHMARK(BM_BuildDatagram_PlainAllFlags);

void BM_BuildDatagram_Random(benchmark::State& state) {
    RunBuilder(state, RandomPayload(), BuildDatagram);
}
BENCHMARK(BM_BuildDatagram_Random);

void BM_BuildDatagram_AllFlags(benchmark::State& state) {
    RunBuilder(state, FlagPayload(), BuildDatagram);
}
BENCHMARK(BM_BuildDatagram_AllFlags);

}  // namespace

int main(int argc, char** argv) {
    if (!SameCrcEverywhere()) {
        std::fprintf(stderr, "the CRCs disagree: nothing measured\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over ends the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
