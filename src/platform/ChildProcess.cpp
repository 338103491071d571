#include "platform/ChildProcess.h"

namespace platform {

bool ChildProcess::ReadLine(std::string& line) {
    for (;;) {
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows child's CR LF
            return true;
        }
        if (m_ended) {
            if (m_pending.empty()) return false;
            line.swap(m_pending);  // a last line without its line end
            m_pending.clear();
            return true;
        }
        char buffer[4096];
        const size_t n = ReadSome(buffer, sizeof buffer);
        if (n == 0) m_ended = true;
        m_pending.append(buffer, n);
    }
}

}  // namespace platform
