#pragma once
// Runs VerifyImageFile on images built with the image tool and records what the user would
// see: message boxes and date questions (through RecordingWindow) and the trace (stderr).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/MainWindow.h"
#include "image/ImageVerify.h"
#include "imagetool/ImageBuilder.h"
#include "support/ProcessState.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"

inline constexpr char kReadOk[] = "read file OK!\\n";  // as the trace escapes it
inline constexpr char kFileError[] = "file is error. please choose another file!";
inline constexpr char kTypeError[] = "file type is error. please choose another file!";
inline constexpr char kLengthError[] = "file length is error. please choose another file!";
inline constexpr char kTypeTrace[] = "文件数据类型有误！请重选文件。";
inline constexpr char kLengthTrace[] = "文件长度有误！请重新选择文件";
inline constexpr char kRrloadTrace[] = "文件非法：包含有不合法的数据段rrload!";
inline constexpr char kDateTrace[] = "version information of file is not correct.";
inline constexpr char kCrcTrace[] = "经CRC检测，为错误文件。请重选文件！";
inline constexpr char kCrcError[] = "烧录文件CRC检测错误!";
inline constexpr char kOpenError[] = "打开升级文件失败!";

struct Outcome {
    int result = -1;
    std::string trace;               // everything written to stderr
    std::vector<std::string> boxes;  // standard message boxes, in order
    std::vector<std::string> dates;  // date questions, in order
};

class ImageVerifyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        SetMainWindow(&window);
    }
    void TearDown() override { ResetProcessState(); }

    // A sound image: segments in entries 1 and 4, a date that needs no question.
    static imagetool::ImageRecipe SoundRecipe() {
        imagetool::ImageRecipe recipe;
        recipe.segments.push_back({1, std::vector<uint8_t>(300, 0x5A)});
        recipe.segments.push_back({4, std::vector<uint8_t>(77, 0x7E)});
        return recipe;
    }

    std::string Write(const std::vector<uint8_t>& bytes) {
        return dir.Write("image" + std::to_string(++count), bytes);
    }
    std::string Write(const imagetool::ImageRecipe& recipe) {
        return Write(imagetool::BuildImage(recipe));
    }

    // What this one call showed; earlier calls' events are left out.
    Outcome Verify(const std::string& path) {
        const size_t before = window.Events().size();
        ::testing::internal::CaptureStderr();
        Outcome outcome;
        outcome.result = VerifyImageFile(path);
        outcome.trace = ::testing::internal::GetCapturedStderr();
        const std::vector<WindowEvent> events = window.Events();
        for (size_t i = before; i < events.size(); ++i) {
            if (events[i].kind == WindowEvent::Kind::StandardBox)
                outcome.boxes.push_back(events[i].text);
            if (events[i].kind == WindowEvent::Kind::DateQuestion)
                outcome.dates.push_back(events[i].text);
        }
        return outcome;
    }
    Outcome Verify(const imagetool::ImageRecipe& recipe) { return Verify(Write(recipe)); }

    RecordingWindow window;
    TempDir dir;
    int count = 0;
};

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A rejection with its trace line and message box, after the CRC step had passed.
inline void ExpectRejected(const Outcome& outcome, const std::string& trace,
                           const std::string& box) {
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(Contains(outcome.trace, trace)) << outcome.trace;
    EXPECT_EQ(outcome.boxes, std::vector<std::string>{box});
}
