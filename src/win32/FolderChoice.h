#pragma once
// The system's folder chooser, modal for the calling thread: the Explorer-style dialog picking
// folders, or the older folder tree where that dialog cannot be made (before Windows Vista, or
// a thread whose COM apartment does not allow it). Paths are UTF-8 above this file.

#include <windows.h>

#include <optional>
#include <string>

namespace win32ui {

enum class FolderChooser {
    Explorer,  // IFileOpenDialog with FOS_PICKFOLDERS
    Tree,      // SHBrowseForFolderW
};

// The chosen folder's full path, or nothing when the user cancelled. `title` heads the chooser;
// it starts in `start` when that is a folder. `chooser` picks the tree for whoever needs it (a
// test); the Explorer dialog falls back to the tree when it cannot be made.
std::optional<std::string> ChooseFolder(HWND owner, const std::string& title,
                                        const std::string& start,
                                        FolderChooser chooser = FolderChooser::Explorer);

}  // namespace win32ui
