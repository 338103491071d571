#include "win32/FolderChoice.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "platform/win32/WideText.h"

namespace win32ui {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

// COM on this thread for the chooser's run; the thread's own apartment stays as it was.
class ComForThisThread {
  public:
    ComForThisThread()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComForThisThread() {
        if (SUCCEEDED(m_result)) CoUninitialize();
    }
    ComForThisThread(const ComForThisThread&) = delete;
    ComForThisThread& operator=(const ComForThisThread&) = delete;
    // False in a multithreaded apartment, where the shell's dialogs do not run.
    bool Usable() const { return SUCCEEDED(m_result); }

  private:
    HRESULT m_result;
};

template <typename Interface>
class Releasing {
  public:
    Releasing() = default;
    ~Releasing() {
        if (m_pointer != nullptr) m_pointer->Release();
    }
    Releasing(const Releasing&) = delete;
    Releasing& operator=(const Releasing&) = delete;
    Interface** Out() { return &m_pointer; }
    Interface* operator->() const { return m_pointer; }
    Interface* Get() const { return m_pointer; }

  private:
    Interface* m_pointer = nullptr;
};

// What the Explorer dialog gave: a path, a cancel, or no dialog at all.
struct ExplorerChoice {
    bool shown = false;
    std::optional<std::string> path;
};

ExplorerChoice ChooseWithExplorer(HWND owner, const std::wstring& title,
                                  const std::wstring& start) {
    ExplorerChoice choice;
    Releasing<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.Out())))) {
        return choice;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                  FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR))) {
        return choice;
    }
    dialog->SetTitle(title.c_str());
    Releasing<IShellItem> folder;
    if (!start.empty() && SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr,
                                                                IID_PPV_ARGS(folder.Out())))) {
        dialog->SetFolder(folder.Get());
    }
    choice.shown = true;
    if (FAILED(dialog->Show(owner))) return choice;  // cancelled
    Releasing<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.Out()))) return choice;
    PWSTR path = nullptr;
    if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        choice.path = Narrow(path);
        CoTaskMemFree(path);
    }
    return choice;
}

// The tree opens on `start`, sent as the tree comes up.
int CALLBACK SelectStart(HWND tree, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED && start != 0) {
        SendMessageW(tree, BFFM_SETSELECTIONW, TRUE, start);
    }
    return 0;
}

std::optional<std::string> ChooseWithTree(HWND owner, const std::wstring& title,
                                          const std::wstring& start) {
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_VALIDATE;
    browse.lpfn = SelectStart;
    browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&browse);
    if (list == nullptr) return std::nullopt;
    std::wstring path(MAX_PATH, L'\0');
    const bool isPath = SHGetPathFromIDListW(list, path.data()) != FALSE;
    CoTaskMemFree(list);
    if (!isPath) return std::nullopt;
    return Narrow(path.c_str());
}

}  // namespace

std::optional<std::string> ChooseFolder(HWND owner, const std::string& title,
                                        const std::string& start, FolderChooser chooser) {
    const ComForThisThread com;
    const std::wstring wideTitle = Widen(title), wideStart = Widen(start);
    if (com.Usable() && chooser == FolderChooser::Explorer) {
        ExplorerChoice choice = ChooseWithExplorer(owner, wideTitle, wideStart);
        if (choice.shown) return choice.path;
    }
    return ChooseWithTree(owner, wideTitle, wideStart);
}

}  // namespace win32ui
