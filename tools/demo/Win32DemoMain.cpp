// DownLoad_Varro_demo.exe: the real Win32 window and core, wired to the simulated card on its
// in-process link, with sample configuration files and images in its own folder: a whole
// upgrade without a card. Its options are the Linux demo's, less those of the Qt window.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "control/Supervisor.h"
#include "demo/DemoCard.h"
#include "demo/DemoOptions.h"
#include "platform/Platform.h"
#include "platform/win32/WideText.h"
#include "ui/DownLoad_Varro.h"
#include "win32/Win32MainWindow.h"

namespace {

// The demo itself could not start; the upgrade's own codes are 0 and 1.
constexpr int kExitDemoFailed = 2;
constexpr char kDemoName[] = "DownLoad_Varro_demo";

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Into a file or pipe the standard handle names, as UTF-8; false when there is none.
bool WriteToRedirected(DWORD which, const std::string& text) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) return false;
    DWORD written = 0;
    return WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) != 0;
}

// Onto the console of the program that started this one (a command prompt); false when it
// has none, as when the demo is started from Explorer.
bool WriteToParentConsole(const std::string& text) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    bool written = false;
    if (console != INVALID_HANDLE_VALUE) {
        const std::wstring wide = platform::win32::Widen(text);
        DWORD count = 0;
        written = WriteConsoleW(console, wide.data(), DWORD(wide.size()), &count, nullptr) != 0;
        CloseHandle(console);
    }
    FreeConsole();
    return written;
}

// A text for the person who started the demo: on the output it was given, on the console it
// was started from, or else in a message box.
void Tell(const std::string& text, bool isError) {
    const std::string lines = WithCrLf(text);
    if (WriteToRedirected(isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, lines)) return;
    if (WriteToParentConsole(lines)) return;
    MessageBoxW(nullptr, platform::win32::Widen(lines).c_str(),
                platform::win32::Widen(kDemoName).c_str(),
                MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}

int Fail(const std::string& why) {
    Tell(std::string(kDemoName) + ": " + why + "\n", true);
    return kExitDemoFailed;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::string name = kDemoName;
    char* programArgv[] = {name.data(), nullptr};
    std::vector<std::string> args = platform::CommandLineArguments(1, programArgv);
    std::vector<char*> argv = {name.data()};
    for (std::string& arg : args) argv.push_back(arg.data());

    demo::DemoOptions options;
    std::string error;
    if (!demo::ParseDemoOptions(int(argv.size()), argv.data(), options, error,
                                demo::DemoWindow::Win32)) {
        return Fail(error + " (see --help)");
    }
    if (options.help) {
        Tell(demo::DemoHelpText(demo::DemoWindow::Win32), false);
        return 0;
    }
    platform::SetTimeScale(options.timeScale);
    if (const std::string dir = demo::DemoDataDir(options); !dir.empty()) {
        platform::SetDataDir(dir);
    }

    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    demo::DemoCard card(options);
    if (!card.Start(error)) return Fail(error);

    win32ui::Win32FrontEnd frontEnd;
    CDownLoad_VarroApp app(frontEnd, StartSupervisor);
    app.Run();
}
