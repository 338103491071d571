#include "station/StationTexts.h"

namespace station {

std::string CardEndedUnsaid(int exitCode, Language language) {
    const std::string code = std::to_string(exitCode);
    if (language == Language::English) {
        return "the card's run ended without saying how (exit code " + code + ")";
    }
    return "数据卡的升级进程没有说明结果就结束了 (退出码 " + code + ")";
}

std::string SignalledResult(bool interrupted, Language language) {
    if (language == Language::English)
        return interrupted ? "interrupted (Ctrl-C)" : "ended (SIGTERM)";
    return interrupted ? "被中断 (Ctrl-C)" : "已结束 (SIGTERM)";
}

std::string LogCannotOpen(const std::string& path, const std::string& reason, Language language) {
    if (language == Language::English)
        return "cannot open the log " + path + " for appending: " + reason;
    return "无法以追加方式打开日志 " + path + ": " + reason;
}

std::string LogCannotWrite(const std::string& path, const std::string& reason, Language language) {
    if (language == Language::English) return "cannot write to the log " + path + ": " + reason;
    return "无法写入日志 " + path + ": " + reason;
}

std::string LogNotOpen(Language language) {
    return language == Language::English ? "the log is not open" : "日志没有打开";
}

}  // namespace station
