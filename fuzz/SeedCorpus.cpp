// Writes the seed corpora of the fuzz targets into <folder>/<corpus>/<seed>: images made by the
// image builder, frames made by BuildDatagram, and the worked examples and sample lines of the
// image, configuration, AT and framing formats, each in the input layout of its target.
//
//   fuzz_seed_corpus fuzz/corpus

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "imagetool/ImageBuilder.h"
#include "link/Datagram.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns a corpus name, a seed name and the content into one file under the root folder. A failure
// is remembered rather than thrown back at the caller, so one unwritable seed does not stop the
// rest, and main asks Failed() once at the end.
class CorpusWriter {
  public:
    explicit CorpusWriter(std::string root) : m_root(std::move(root)) {}

    // The seed name is used as the file name as it stands, so it must be unique within its corpus:
    // two equal names would address the same file.
    void Write(const std::string& corpus, const std::string& name, const Bytes& bytes) {
        const std::filesystem::path folder = std::filesystem::path(m_root) / corpus;
        // Folders that exist already are no error, so this can run before each seed. A folder that
        // cannot be made throws instead of setting m_failed.
        std::filesystem::create_directories(folder);
        if (!imagetool::WriteFile((folder / name).string(), bytes)) {
            std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
            // Nothing resets this flag, so a later success cannot hide an earlier failure.
            m_failed = true;
        }
    }
    // Copies the characters unchanged, with no terminating zero and no line-end conversion, then
    // goes through the overload above.
    void Write(const std::string& corpus, const std::string& name, const std::string& text) {
        Write(corpus, name, Bytes(text.begin(), text.end()));
    }
    bool Failed() const { return m_failed; }

  private:
    std::string m_root;
    bool m_failed = false;
};

// Makes repeatable test data: each byte is 7 more than the one before, modulo 256. Fill(5, 0x7E)
// gives 7E 85 8C 93 9A. A count of 0 gives an empty vector.
Bytes Fill(size_t count, uint8_t first) {
    Bytes data(count);
    for (size_t i = 0; i < count; ++i) data[i] = uint8_t(first + 7 * i);
    return data;
}

// The base recipe that most image seeds start from. Later code changes its segments by position:
// index 1 is entry 4 with 12 bytes, index 2 is entry 7 with 5 bytes.
imagetool::ImageRecipe SampleLayout() {
    imagetool::ImageRecipe layout;
    layout.segments = {{1, Fill(16, 0x10)}, {4, Fill(12, 0x7D)}, {7, Fill(5, 0x7E)}};
    return layout;
}

void WriteImages(CorpusWriter& out) {
    const std::string corpus = "image_verify";
    out.Write(corpus, "sample", imagetool::BuildImage(SampleLayout()));

    imagetool::ImageRecipe all;
    // Entries 0 to 8 get three bytes each, starting at their own number, so the contents differ:
    // entry 0 holds 00 07 0E and entry 8 holds 08 0F 16.
    for (int entry = 0; entry < 9; ++entry)
        all.segments.push_back({entry, Fill(3, uint8_t(entry))});
    out.Write(corpus, "all-nine-entries", imagetool::BuildImage(all));
    out.Write(corpus, "no-entries-100-bytes", imagetool::BuildImage(imagetool::ImageRecipe{}));

    const std::pair<const char*, std::array<int, 3>> dates[] = {{"date-2005-06-19", {2005, 6, 19}},
                                                                {"date-2005-06-20", {2005, 6, 20}},
                                                                {"date-0-0-0", {0, 0, 0}}};
    // Each round starts from a fresh sample, so these images differ from "sample" in the date
    // fields alone.
    for (const auto& [name, date] : dates) {
        imagetool::ImageRecipe layout = SampleLayout();
        layout.year = uint16_t(date[0]);
        layout.month = uint8_t(date[1]);
        layout.day = uint8_t(date[2]);
        out.Write(corpus, name, imagetool::BuildImage(layout));
    }

    imagetool::ImageRecipe rrload = SampleLayout();
    rrload.kind = 3;
    rrload.year = 2004;
    rrload.segments.push_back({2, Fill(4, 0x20)});
    out.Write(corpus, "kind3-with-rrload", imagetool::BuildImage(rrload));
    // Takes entry 2 off again and keeps the kind and the year, so this pair of seeds differs only
    // in whether that entry is there.
    rrload.segments.pop_back();
    out.Write(corpus, "kind3-without-rrload", imagetool::BuildImage(rrload));

    // The recipe is reset to the sample before each change below, so each seed carries a single
    // departure and the changes do not add up.
    imagetool::ImageRecipe odd = SampleLayout();
    odd.segments[1].type = 0x81;
    out.Write(corpus, "wrong-type-entry4", imagetool::BuildImage(odd));
    odd = SampleLayout();
    odd.segments.push_back({3, {}});
    out.Write(corpus, "present-length-0", imagetool::BuildImage(odd));
    odd = SampleLayout();
    odd.segments.push_back({5, Fill(6, 0x30), -1, 2, 6});
    out.Write(corpus, "absent-with-length", imagetool::BuildImage(odd));
    odd = SampleLayout();
    // Claims a length far beyond the 5 bytes that entry 7 really holds.
    odd.segments[2].length = 0x7FFFFFF0;
    out.Write(corpus, "length-past-end", imagetool::BuildImage(odd));

    Bytes extra = imagetool::BuildImage(SampleLayout());
    // The new byte goes in front of the last two, which are the checksum trailer. The trailer is
    // then recomputed, so the image differs in its size and not by a stale checksum.
    extra.insert(extra.end() - 2, 0x00);
    imagetool::FixCrcTrailer(extra);
    out.Write(corpus, "extra-byte-before-trailer", extra);
    Bytes swapped = imagetool::BuildImage(SampleLayout());
    // Here the trailer is deliberately not recomputed: its two bytes just change places.
    std::swap(swapped[swapped.size() - 2], swapped[swapped.size() - 1]);
    out.Write(corpus, "trailer-high-byte-first", swapped);
    out.Write(corpus, "one-byte", Bytes{0x00});
}

// An input of the image tool's target: the arguments, each after its length, then the content
// of the scratch file "f". "%" stands for the scratch folder.
Bytes ToolSeed(const std::vector<std::string>& args, const Bytes& file = {}) {
    // The braces make a vector of one element, the argument count; parentheses would make that
    // many zero bytes. {"info", "%/f"} becomes 02 04 "info" 03 "%/f". Count and lengths are cut to
    // one byte, so neither may exceed 255.
    Bytes bytes{uint8_t(args.size())};
    for (const std::string& arg : args) {
        bytes.push_back(uint8_t(arg.size()));
        bytes.insert(bytes.end(), arg.begin(), arg.end());
    }
    // The file content has no length of its own: it is whatever follows the last argument.
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

void WriteToolCommands(CorpusWriter& out) {
    const std::string corpus = "image_tool";
    const Bytes sample = imagetool::BuildImage(SampleLayout());
    // The seed carries content for "%/f" only. The other names under "%", such as d, p, big and
    // none, are plain text here and depend on what the target puts in its scratch folder.
    const std::pair<const char*, std::vector<std::string>> calls[] = {
        {"create-full",
         {"create", "-o", "%/out", "--date", "2009-03-24", "--version", "1.01.03", "--kind", "0",
          "--segment", "1=%/f", "--segment", "4=%/f"}},
        {"create-defaults", {"create", "--output", "%/out"}},
        {"create-hex-kind-leap-day",
         {"create", "-o", "%/out", "--kind", "0x03", "--date", "2008-02-29"}},
        {"create-impossible-date", {"create", "-o", "%/out", "--date", "2009-02-30"}},
        {"create-month-13", {"create", "-o", "%/out", "--date", "2009-13-45"}},
        {"create-segment-folder", {"create", "-o", "%/out", "--segment", "1=%/d"}},
        {"create-segment-dev-zero", {"create", "-o", "%/out", "--segment", "4=/dev/zero"}},
        {"create-segment-pipe", {"create", "-o", "%/out", "--segment", "0=%/p"}},
        {"create-segment-oversize", {"create", "-o", "%/out", "--segment", "2=%/big"}},
        {"create-segment-missing", {"create", "-o", "%/out", "--segment", "3=%/none"}},
        {"create-entry-twice",
         {"create", "-o", "%/out", "--segment", "1=%/f", "--segment", "1=%/f"}},
        {"create-output-folder", {"create", "-o", "%/d"}},
        {"create-output-twice", {"create", "-o", "%/a", "-o", "%/b"}},
        {"create-missing-value", {"create", "-o"}},
        {"create-unknown-option", {"create", "-o", "%/out", "--colour", "red"}},
        {"create-help", {"create", "--help"}},
        {"info-image", {"info", "%/f"}},
        {"info-folder", {"info", "%/d"}},
        {"info-dev-zero", {"info", "/dev/zero"}},
        {"info-pipe", {"info", "%/p"}},
        {"info-oversize", {"info", "%/big"}},
        {"info-missing", {"info", "%/none"}},
        {"info-help", {"info", "--help"}},
        {"help", {"--help"}},
        {"version", {"--version"}},
        {"no-command", {}},
        {"unknown-command", {"frobnicate"}},
    };
    // Every call gets the same valid image as its file, even those that do not name it, so
    // "no-command" is a 00 byte followed by the image.
    for (const auto& [name, args] : calls) out.Write(corpus, name, ToolSeed(args, sample));
    out.Write(corpus, "info-random-bytes", ToolSeed({"info", "%/f"}, Fill(300, 0x5A)));
    // Leaves the file argument at its default, so the input ends right after the last argument.
    out.Write(corpus, "info-empty-file", ToolSeed({"info", "%/f"}));
}

void WriteConfigLines(CorpusWriter& out) {
    // Each entry is one line as a string with its carriage return but without a line feed; the
    // last one leaves out the carriage return as well.
    const std::pair<const char*, const char*> lines[] = {
        {"kernel-blanks", "ADDR_BEGIN_KERNEL = 0x460000\r"},
        {"kernel-no-blanks", "ADDR_BEGIN_KERNEL=0x460000\r"},
        {"kernel-capital-x", "ADDR_BEGIN_KERNEL = 0X460000\r"},
        {"payload-with-text", "SIZE_PAYLOAD_DATAGRAM = 0x10000 payload\r"},
        {"new2-no-prefix", "ADDR_BEGIN_NEW2 = 100000 ; max\r"},
        {"new1-too-big", "ADDR_BEGIN_NEW1 = 0x80000000\r"},
        {"filesys-no-digits", "ADDR_BEGIN_FILESYS = 0xZZ\r"},
        {"comment", "; ADDR_BEGIN_KERNEL = 0x1\r"},
        {"blank-comment", "  ; comment x1\r"},
        {"lower-case-key", "addr_begin_kernel = 0x1\r"},
        {"tab-in-key", "ADDR_BEGIN_KERNEL\t= 0x1\r"},
        {"four-characters", "A=x\r"},
        {"hardware-version", "HARDWARE_VERSION = 0x20000\r"},
        {"phyl1", "ADDR_BEGIN_PHYL1 = 0x2E0000\r"},
        {"runtime-kernel", "ADDR_RUNTIME_KERNEL = 0x20700000\r"},
        {"runtime-phyl1", "ADDR_RUNTIME_PHYL1 = 0x20280000\r"},
        {"payload-zero", "SIZE_PAYLOAD_DATAGRAM = 0x0\r"},
        {"no-carriage-return", "ADDR_BEGIN_KERNEL = 0x460000"},
    };
    for (const auto& [name, line] : lines) out.Write("config_line", name, std::string(line));
    // These two are built at run time because their point is an exact length: a key of 50
    // characters here and a value of 48 digits below.
    out.Write("config_line", "key-50-characters", std::string(50, 'K') + " = 0x1\r");
    out.Write("config_line", "value-48-digits",
              "ADDR_BEGIN_KERNEL = 0x" + std::string(48, '1') + "\r");
}

void WriteConfigFiles(CorpusWriter& out) {
    out.Write("config_file", "sumsang",
              std::string("; flash configuration of hardware 2.00.00\r\n"
                          "HARDWARE_VERSION = 0x20000\r\n"
                          "ADDR_BEGIN_FILESYS = 0x2C80000\r\n"
                          "ADDR_BEGIN_KERNEL = 0x460000\r\n"
                          "ADDR_BEGIN_PHYL1 = 0x2E0000\r\n"
                          "ADDR_BEGIN_NEW1 = 0x3E80000\r\n"
                          "ADDR_BEGIN_NEW2 = 0x100000\r\n"
                          "ADDR_RUNTIME_KERNEL = 0x20700000\r\n"
                          "ADDR_RUNTIME_PHYL1 = 0x20280000\r\n"
                          "SIZE_PAYLOAD_DATAGRAM = 0x800\r\n"));
    // Mixes a bare line feed, CR LF pairs and a last line with no end at all. The kernel address
    // and the payload size both occur twice with different values, so the order in which lines are
    // applied matters.
    out.Write("config_file", "mixed-line-ends",
              std::string("ADDR_BEGIN_KERNEL = 0x470000\n"
                          "SIZE_PAYLOAD_DATAGRAM=0x400 bytes\r\n"
                          "  ; not a comment x1\r\n"
                          "ADDR_BEGIN_KERNEL = 0x480000\r\n"
                          "SIZE_PAYLOAD_DATAGRAM = 0x40000\r\n"
                          "ADDR_BEGIN_NEW2 = 0x120000"));
    out.Write("config_file", "comments-only", std::string("; one\r\n;two\r\n\r\n"));
}

void WriteReplies(CorpusWriter& out) {
    // Variations of one reply: its version, its line ends, the colon or the text around it.
    // "longer-than-19" has 24 characters between its line ends.
    const std::pair<const char*, const char*> replies[] = {
        {"samsung", "\r\n^HVER:2.00.00\r\n"},
        {"hynix", "\r\n^HVER:2.10.00\r\n"},
        {"blank-after-colon", "\r\n^HVER: 2.00.00\r\n"},
        {"bare-line-feed", "\r\n^HVER:2.00.00\n"},
        {"no-colon", "\r\n^HVER2.00.00\r\n"},
        {"echoed-command", "\r\nAT^HVER=\r\n"},
        {"longer-than-19", "\r\n^HVER:2.00.00 (build 17)\r\n"},
        {"version-only", "2.10.00"},
    };
    for (const auto& [name, reply] : replies)
        out.Write("load_for_version", name, std::string(reply));
}

// A script of the AT line reader's target.
class AtScript {
  public:
    // The script's first byte is the size, and the steps follow it in the order of the calls.
    explicit AtScript(uint8_t size) : m_bytes{size} {}
    AtScript& Piece(const std::string& text) {
        // One step holds at most 32 characters, so longer text is split. 42 characters give 1F
        // with 32 characters, then 09 with the other 10. Empty text adds no step.
        for (size_t at = 0; at < text.size(); at += 32) {
            const std::string part = text.substr(at, 32);
            // Stores the length less one, so 1 to 32 fit in 00 to 1F, below the codes of the other
            // steps.
            m_bytes.push_back(uint8_t(part.size() - 1));
            m_bytes.insert(m_bytes.end(), part.begin(), part.end());
        }
        return *this;
    }
    AtScript& Silence(int count) { return Run(0xA0, count); }
    AtScript& Failures(int count) { return Run(0xC0, count); }
    AtScript& Aborts(int count) { return Run(0xE0, count); }
    // Refers into the script object. For a temporary built by chained calls it is valid only until
    // the end of that statement, so it is passed straight to Write.
    const Bytes& bytes() const { return m_bytes; }

  private:
    // Packs a repeat count into the low five bits as count less one, which is why the bases lie
    // 0x20 apart. Silence(60) becomes BF for 32 and BB for the other 28. A count of 0 or less adds
    // nothing.
    AtScript& Run(uint8_t base, int count) {
        for (; count > 0; count -= 32)
            m_bytes.push_back(uint8_t(base + (count > 32 ? 31 : count - 1)));
        return *this;
    }
    Bytes m_bytes;
};

void WriteAtScripts(CorpusWriter& out) {
    const std::string corpus = "read_at_line";
    const std::string reply = "\r\n^HVER:2.00.00\r\n\r\nOK\r\n";
    out.Write(corpus, "reply-whole", AtScript(30).Piece(reply).bytes());
    // The cuts fall inside the first and third CR LF pairs and inside the version, so a reader has
    // to keep its state from one piece to the next.
    out.Write(corpus, "reply-in-pieces",
              AtScript(30)
                  .Piece("\r")
                  .Silence(3)
                  .Piece("\n^HV")
                  .Piece("ER:2.1")
                  .Silence(1)
                  .Piece("0.00\r\n\r")
                  .Piece("\nOK\r\n")
                  .bytes());
    // Put together, the pieces are exactly the reply above, with failures and aborts in between,
    // one of them between a CR and its LF.
    out.Write(corpus, "reply-with-failures",
              AtScript(30)
                  .Piece("\r\n^H")
                  .Failures(4)
                  .Piece("VER:2.00.00\r")
                  .Aborts(2)
                  .Piece("\n\r\nOK\r\n")
                  .bytes());
    // At 35 characters this exceeds one step and is stored as 32 and 3.
    out.Write(corpus, "echoed-command", AtScript(30).Piece("\r\nAT^HVER=\r\n" + reply).bytes());
    // Line feeds stand at indexes 0, 1 and 2, and the next one only at index 6.
    out.Write(corpus, "line-feeds-before-index-3", AtScript(30).Piece("\n\n\nabc\n").bytes());
    out.Write(corpus, "too-long", AtScript(30).Piece(std::string(40, 'A') + "\r\n").bytes());
    out.Write(corpus, "small-buffer", AtScript(8).Piece(reply).bytes());
    out.Write(corpus, "silent-card", AtScript(30).Silence(60).bytes());
    out.Write(corpus, "port-lost", AtScript(30).Piece("\r\n^").Failures(50).bytes());
}

// Reserves the greatest length the payload can need, lets BuildDatagram fill the buffer, then cuts
// it to the length returned, so no unused tail ends up in a seed.
Bytes Frame(const DatagramDesc& desc) {
    Bytes frame(size_t(MaxFrameLength(desc.nLength)));
    frame.resize(size_t(BuildDatagram(frame.data(), desc)));
    return frame;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The payloads must be defined before the descriptions that take their data() pointers: globals of
// one file are initialised in order. The vectors are const, so the pointers stay valid.
const Bytes kExamplePayload = {0x7E, 0x7D, 0x00};
const DatagramDesc kExample{0x02, 0x00460000, kExamplePayload.data(), 3, 0x20700000};
const Bytes kFinalPayload = {0x00};
const DatagramDesc kFinal{0xFF, 0, kFinalPayload.data(), 1, 0xFFFFFFFF};

void WriteFrames(CorpusWriter& out) {
    const std::string corpus = "frame_parser";
    // These bytes go in front of the frames. In each, the second byte equals the number of bytes
    // after it: 00 with none, 01 with one, 02 with two.
    const Bytes whole = {0xFF, 0x00}, ones = {0xFF, 0x01, 0x00}, mixed = {0xFF, 0x02, 0x02, 0x06};
    const Bytes example = Frame(kExample), final = Frame(kFinal);
    out.Write(corpus, "worked-example", Concat({whole, example}));
    out.Write(corpus, "final-datagram-bytewise", Concat({ones, final}));
    out.Write(corpus, "two-frames-in-pieces", Concat({mixed, example, final}));
    // The noise ends in the escape byte 7D, directly before the frame's first byte.
    out.Write(corpus, "noise-before-flag", Concat({whole, {0x01, 0x02, 0x7D}, example}));
    Bytes bad = example;
    // Flips one bit in a copy of the finished frame and leaves its checksum as it was.
    bad[3] ^= 0x01;
    out.Write(corpus, "bad-crc", Concat({whole, bad}));
    out.Write(corpus, "escape-before-flag", Concat({whole, {0x7E, 0x01, 0x02, 0x7D, 0x7E}}));
    // Two bytes between the first two flags, then nothing between the second and the third.
    out.Write(corpus, "too-short-and-empty", Concat({whole, {0x7E, 0x01, 0x02, 0x7E, 0x7E}}));
    const Bytes payload = Fill(64, 0x70);
    // Both addresses contain 7E and 7D, and the payload has a 7E at index 2, so escaping is needed
    // in the header as well as in the data.
    const DatagramDesc large{0x02, 0x7E7D0000, payload.data(), 64, 0x207D7E00};
    out.Write(corpus, "longer-than-small-body", Concat({{0x02, 0x00}, Frame(large)}));
}

void WriteRoundTrips(CorpusWriter& out) {
    const std::string corpus = "datagram_roundtrip";
    // Writes the type, both addresses with the low byte first, the pattern, then the payload
    // without a length. The worked example becomes 02, 00 00 46 00, 00 00 70 20, 00, 7E 7D 00. The
    // run address comes before the payload, unlike in the description.
    const auto seed = [](const DatagramDesc& desc, const Bytes& pattern) {
        Bytes bytes{desc.byType};
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(desc.dwLoadAddr >> (8 * k)));
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(desc.dwRunAddr >> (8 * k)));
        bytes.insert(bytes.end(), pattern.begin(), pattern.end());
        bytes.insert(bytes.end(), desc.pPayload, desc.pPayload + desc.nLength);
        return bytes;
    };
    out.Write(corpus, "worked-example", seed(kExample, {0x00}));
    out.Write(corpus, "final-datagram", seed(kFinal, {0x01, 0x00}));
    const Bytes flags(16, 0x7E);
    // Type, load address and payload consist of flag bytes and the run address of escape bytes, so
    // all of these need escaping.
    out.Write(corpus, "all-flags",
              seed({0x7E, 0x7E7E7E7E, flags.data(), 16, 0x7D7D7D7D}, {0x02, 0x04, 0x0A}));
    const Bytes payload = Fill(48, 0x70);
    out.Write(corpus, "mixed-payload",
              seed({0x80, 0x002E0000, payload.data(), 48, 0x20280000}, {0x01, 0x08}));
}

}  // namespace

// The writers fill separate corpora and share only the failure flag, so their order does not
// matter. Exit code 2 means wrong usage, 1 that at least one seed could not be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    CorpusWriter out(argv[1]);
    WriteImages(out);
    WriteToolCommands(out);
    WriteConfigLines(out);
    WriteConfigFiles(out);
    WriteReplies(out);
    WriteAtScripts(out);
    WriteFrames(out);
    WriteRoundTrips(out);
    return out.Failed() ? 1 : 0;
}
