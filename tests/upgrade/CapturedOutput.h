#pragma once
// A standard output as the front end's tests see it: what was written, whether it is a
// terminal and how wide, and a stream that goes away (a reader that closed the pipe).

#include <mutex>
#include <string>

#include "upgrade/Console.h"

class CapturedOutput : public cli::TextOutput {
  public:
    explicit CapturedOutput(bool terminal = false, int columns = 0)
        : m_terminal(terminal), m_columns(columns) {}

    bool Write(const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return false;
        m_text += text;
        return true;
    }
    bool IsTerminal() const override { return m_terminal; }
    int Columns() const override { return m_columns; }

    std::string Text() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    // Every later write fails, as on a pipe whose reader has gone.
    void Close() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }

  private:
    const bool m_terminal;
    const int m_columns;
    mutable std::mutex m_mutex;
    std::string m_text;
    bool m_closed = false;
};

// The fixed time stamp the tests' outputs write.
inline std::string TestStamp() {
    return "12:34:56.789";
}
