#pragma once
// The frames of a transfer, built ahead of the link on a helper thread: while the card answers
// one datagram, the frame of the next is ready and the one after it is being built, so that a
// write can start the moment its go-ahead arrives. The frames come in the order, and with the
// bytes, that building them one by one in step with the link would give.
//
// Three frame buffers take turns: the frame on the wire (a resend writes it again), the next
// one, and the one being built. After the first two, the helper is handed a frame once the
// frame taken last has been written, while the card answers it: waking a thread costs a system
// call, and the link does not wait for it.

#include <array>
#include <cstdint>
#include <functional>

#include "link/HelperThread.h"

struct BuiltFrame {
    enum class Kind { Data, NoMore, FileError } kind = Kind::NoMore;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    int32_t chunk = 0;  // the segment bytes it carries
};

class FramesAhead {
  public:
    // Builds the next frame in order into the buffer given; called one frame at a time.
    using Build = std::function<BuiltFrame(uint8_t* frame)>;

    // Builds the first frame here and starts the second on the helper.
    FramesAhead(Build build, std::array<uint8_t*, 3> buffers);
    // Waits for the frame being built, which is dropped.
    ~FramesAhead() = default;

    // The next frame, once the frame before it needs no more sending. Its bytes stay as they
    // are until the frame after it has been taken and written.
    BuiltFrame Take();
    // The frame taken last has been written (again, for a resend): the helper may build the
    // frame after the next one.
    void Written();

  private:
    void CompleteNext();
    void StartBuilding(uint64_t number);

    Build m_build;
    std::array<uint8_t*, 3> m_buffers;
    std::array<BuiltFrame, 2> m_built;  // by frame number, alternately
    uint64_t m_taken = 0;               // frames taken so far
    bool m_nextComplete = false;        // the frame after the one taken last is built
    HelperThread m_helper;              // last: ends first, after the frame it builds
};
