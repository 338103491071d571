#include "ui/ResourceScript.h"

#include <sstream>

namespace ui {
namespace {

constexpr char kGeneratedNote[] =
    "// Written by dlv-rcgen from src/ui/DialogTemplates.cpp at build time; do not edit.\n";

// A string literal of the resource compiler: quotes doubled, backslashes escaped.
std::string Quoted(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"') quoted += '"';
        if (*c == '\\') quoted += '\\';
        quoted += *c;
    }
    return quoted + "\"";
}

std::string Numbers(const UnitRect& r) {
    return std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           ", " + std::to_string(r.height);
}

// The id and the rectangle, as most statements take them.
std::string Place(const TemplateControl& control) {
    return std::to_string(control.id) + ", " + Numbers(control.rect);
}

// A CONTROL statement: a window class and its style between the id and the rectangle.
std::string Custom(const TemplateControl& control, const char* windowClass, const char* style) {
    return Quoted(control.text) + ", " + std::to_string(control.id) + ", \"" + windowClass +
           "\", " + style + ", " + Numbers(control.rect);
}

// A statement with the keyword padded to a column, as resource editors write them.
std::string Line(const std::string& keyword, const std::string& rest) {
    std::string line = "    " + keyword;
    line.append(keyword.size() < 16 ? 16 - keyword.size() : 1, ' ');
    return line + rest + "\n";
}

std::string ControlStatement(const TemplateControl& control) {
    const std::string text = Quoted(control.text);
    const std::string place = Place(control);
    switch (control.kind) {
        case ControlKind::PushButton:
            return Line("PUSHBUTTON", text + ", " + place);
        case ControlKind::DefPushButton:
            return Line("DEFPUSHBUTTON", text + ", " + place);
        case ControlKind::GroupBox:
            return Line("GROUPBOX", text + ", " + place);
        case ControlKind::StaticLeft:
            return Line("LTEXT", text + ", " + place);
        case ControlKind::StaticLeftNoPrefix:
            return Line("LTEXT", text + ", " + place + ", SS_NOPREFIX");
        case ControlKind::StaticCentre:
            return Line("CTEXT", text + ", " + place);
        case ControlKind::StaticLeftNoWrap:
            return Line("CONTROL",
                        Custom(control, "Static", "SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | WS_GROUP"));
        case ControlKind::StaticSunken:
            return Line("LTEXT", text + ", " + place + ", SS_SUNKEN");
        case ControlKind::StaticPath:
            return Line("LTEXT", text + ", " + place + ", SS_PATHELLIPSIS");
        case ControlKind::StaticIcon:
            // Not an ICON statement: windres drops the size of those.
            return Line("CONTROL", std::to_string(kIdrMainFrame) + ", " +
                                       std::to_string(control.id) + ", \"Static\", SS_ICON, " +
                                       Numbers(control.rect));
        case ControlKind::DropDownList:
            // The items are the front end's to add when the dialog opens.
            return Line("COMBOBOX", place + ", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP");
        case ControlKind::ProgressBar:
            return Line("CONTROL", Custom(control, "msctls_progress32", "0x0"));
        case ControlKind::ProgressBarBordered:
            return Line("CONTROL", Custom(control, "msctls_progress32", "WS_BORDER"));
    }
    return {};
}

std::string Hex(unsigned value) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    do {
        hex.insert(hex.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + hex;
}

}  // namespace

std::string DialogStatement(const DialogTemplate& dialog) {
    std::ostringstream out;
    out << dialog.resourceId << " DIALOGEX 0, 0, " << dialog.width << ", " << dialog.height << "\n";
    out << "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU"
        << (dialog.minimizeBox ? " | WS_MINIMIZEBOX" : "") << "\n";
    if (dialog.appWindow) out << "EXSTYLE WS_EX_APPWINDOW\n";
    out << "CAPTION " << Quoted(dialog.caption) << "\n";
    out << "FONT " << dialog.fontPoints << ", " << Quoted(dialog.fontFamily) << ", 0, 0, "
        << Hex(dialog.fontCharset) << "\n";
    out << "BEGIN\n";
    for (const TemplateControl& control : dialog.controls) out << ControlStatement(control);
    out << "END\n";
    return out.str();
}

std::string DialogResourceScript() {
    std::string script = kGeneratedNote;
    script += "// The dialog templates and the string of the about entry.\n\n";
    script += "#pragma code_page(65001)\n\n";
    for (const DialogTemplate* dialog : {&AboutDialogTemplate(), &MainDialogTemplate(),
                                         &VersionDialogTemplate(), &StationDialogTemplate()}) {
        script += DialogStatement(*dialog) + "\n";
    }
    script += "STRINGTABLE\nBEGIN\n    " + std::to_string(kIdsAboutBox) + " " +
              Quoted(kAboutMenuText) + "\nEND\n";
    return script;
}

std::string ResourceHeader() {
    std::string header = kGeneratedNote;
    header += "// Resource ids of resource/DownLoad_Varro.rc.\n\n";
    const struct {
        const char* name;
        int id;
    } ids[] = {
        {"IDD_ABOUTBOX", kIddAboutBox},
        {"IDS_ABOUTBOX", kIdsAboutBox},
        {"IDD_DOWNLOAD_VARRO_DIALOG", kIddDownLoadVarroDialog},
        {"IDR_MAINFRAME", kIdrMainFrame},
        {"IDD_VERSION_DIALOG", kIddVersionDialog},
        {"IDD_STATION_DIALOG", kIddStationDialog},
    };
    for (const auto& entry : ids) {
        header += "#define " + std::string(entry.name) + " " + std::to_string(entry.id) + "\n";
    }
    return header;
}

}  // namespace ui
