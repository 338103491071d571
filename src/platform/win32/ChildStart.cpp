#include "platform/win32/ChildStart.h"

#include <algorithm>
#include <memory>

#include "platform/win32/WideText.h"

namespace platform::win32 {
namespace {

std::wstring CommandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += L' ';
        line += QuotedArgument(Widen(arg));
    }
    return line;
}

// The handles the child may inherit, each once: the list takes no null and no repeat.
std::vector<HANDLE> InheritedHandles(const ChildHandles& handles) {
    std::vector<HANDLE> list;
    for (const HANDLE handle : {handles.input, handles.output, handles.error}) {
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
        if (std::find(list.begin(), list.end(), handle) == list.end()) list.push_back(handle);
    }
    return list;
}

// A thread attribute list holding the one attribute: which handles the child inherits.
class HandleListAttribute {
  public:
    explicit HandleListAttribute(std::vector<HANDLE>& handles) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage = std::make_unique<unsigned char[]>(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.get());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        m_list = list;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                       handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
            return;
        }
        m_ready = true;
    }
    ~HandleListAttribute() {
        if (m_list != nullptr) DeleteProcThreadAttributeList(m_list);
    }
    HandleListAttribute(const HandleListAttribute&) = delete;
    HandleListAttribute& operator=(const HandleListAttribute&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return m_ready ? m_list : nullptr; }

  private:
    std::unique_ptr<unsigned char[]> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
    bool m_ready = false;
};

}  // namespace

HANDLE StartChild(const std::vector<std::string>& args, const ChildHandles& handles,
                  unsigned long& error, DWORD flags) {
    std::wstring commandLine = CommandLine(args);
    std::vector<HANDLE> inherited = InheritedHandles(handles);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles.input;
    startup.StartupInfo.hStdOutput = handles.output;
    startup.StartupInfo.hStdError = handles.error;
    // Without the list a child would inherit every inheritable handle of ours; with none to
    // hand on it inherits nothing at all.
    std::unique_ptr<HandleListAttribute> attribute;
    if (!inherited.empty()) {
        attribute = std::make_unique<HandleListAttribute>(inherited);
        startup.lpAttributeList = attribute->List();
        if (startup.lpAttributeList == nullptr) {
            error = GetLastError();
            return nullptr;
        }
    }
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, !inherited.empty(),
                        EXTENDED_STARTUPINFO_PRESENT | flags, nullptr, nullptr,
                        &startup.StartupInfo, &started)) {
        error = GetLastError();
        return nullptr;
    }
    error = 0;
    CloseHandle(started.hThread);
    return started.hProcess;
}

}  // namespace platform::win32
