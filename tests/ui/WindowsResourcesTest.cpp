// What the Windows resource compiler made of the program's resource script (the build compiles
// resource/DownLoad_Varro.rc with the templates written from src/ui's data): each dialog
// template, read back from its binary form, is the data; string 101, icon 128 and the version
// block are there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ui/DialogTemplates.h"

namespace {

constexpr uint16_t kRtIcon = 3, kRtDialog = 5, kRtString = 6, kRtGroupIcon = 14, kRtVersion = 16,
                   kRtManifest = 24;
constexpr uint32_t kDsSetFont = 0x40, kWsMinimizeBox = 0x00020000, kWsBorder = 0x00800000;
constexpr uint32_t kWsExAppWindow = 0x00040000;
constexpr uint16_t kButtonClass = 0x80, kStaticClass = 0x82, kComboBoxClass = 0x85;

// Little-endian reads from a byte block; past its end they give 0 and mark the reader bad.
class Reader {
  public:
    Reader(const std::vector<uint8_t>& bytes, size_t at) : m_bytes(bytes), m_at(at) {}
    uint8_t Byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : (m_bad = true, 0); }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    uint32_t Dword() { return uint32_t(Word()) | uint32_t(Word()) << 16; }
    int16_t Short() { return int16_t(Word()); }
    // A NUL-terminated UTF-16 text, as UTF-8 (the texts here are in the basic plane).
    std::string Text() {
        std::string out;
        for (uint16_t c = Word(); c != 0 && !m_bad; c = Word()) {
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                out += char(0xC0 | c >> 6);
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xE0 | c >> 12);
                out += char(0x80 | (c >> 6 & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
    // An ordinal (0xFFFF and a number) or a text.
    struct NameOrId {
        std::optional<uint16_t> id;
        std::string text;
    };
    NameOrId Name() {
        if (Peek() == 0xFFFF) {
            Word();
            return {Word(), {}};
        }
        return {std::nullopt, Text()};
    }
    void AlignTo(size_t base, size_t unit) {
        while ((m_at - base) % unit != 0) ++m_at;
    }
    size_t At() const { return m_at; }
    bool Bad() const { return m_bad || m_at > m_bytes.size(); }

  private:
    uint16_t Peek() const {
        return m_at + 1 < m_bytes.size() ? uint16_t(m_bytes[m_at] | m_bytes[m_at + 1] << 8) : 0;
    }
    const std::vector<uint8_t>& m_bytes;
    size_t m_at;
    bool m_bad = false;
};

struct Resource {
    Reader::NameOrId type, name;
    std::vector<uint8_t> data;
};

// The entries of a .res file: each a header (size, type, name, flags) and its data.
std::vector<Resource> ReadResources(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<Resource> resources;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        Reader header(bytes, at);
        const uint32_t dataSize = header.Dword();
        const uint32_t headerSize = header.Dword();
        Resource resource;
        resource.type = header.Name();
        resource.name = header.Name();
        if (header.Bad() || at + headerSize + dataSize > bytes.size()) break;
        resource.data.assign(bytes.begin() + at + headerSize,
                             bytes.begin() + at + headerSize + dataSize);
        resources.push_back(std::move(resource));
        at += (headerSize + dataSize + 3) / 4 * 4;
    }
    return resources;
}

const Resource* Find(const std::vector<Resource>& resources, uint16_t type, uint16_t name) {
    for (const Resource& resource : resources) {
        if (resource.type.id == type && resource.name.id == name) return &resource;
    }
    return nullptr;
}

// A control as DLGITEMTEMPLATEEX holds it.
struct CompiledControl {
    uint32_t style = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int32_t id = 0;
    Reader::NameOrId windowClass, text;
};

struct CompiledDialog {
    uint32_t style = 0, exStyle = 0;
    int16_t width = 0, height = 0;
    std::string caption, typeface;
    uint16_t points = 0;
    uint8_t charset = 0;
    std::vector<CompiledControl> controls;
    bool bad = false;
};

CompiledDialog ReadDialog(const std::vector<uint8_t>& data) {
    CompiledDialog dialog;
    Reader r(data, 0);
    if (r.Word() != 1 || r.Word() != 0xFFFF) {  // not a DLGTEMPLATEEX
        dialog.bad = true;
        return dialog;
    }
    r.Dword();  // help id
    dialog.exStyle = r.Dword();
    dialog.style = r.Dword();
    const uint16_t count = r.Word();
    r.Short();
    r.Short();
    dialog.width = r.Short();
    dialog.height = r.Short();
    r.Name();  // menu
    r.Name();  // window class
    dialog.caption = r.Text();
    if (dialog.style & kDsSetFont) {
        dialog.points = r.Word();
        r.Word();  // weight
        r.Byte();  // italic
        dialog.charset = r.Byte();
        dialog.typeface = r.Text();
    }
    for (uint16_t i = 0; i < count; ++i) {
        r.AlignTo(0, 4);
        CompiledControl control;
        r.Dword();  // help id
        r.Dword();  // extended style
        control.style = r.Dword();
        control.x = r.Short();
        control.y = r.Short();
        control.width = r.Short();
        control.height = r.Short();
        control.id = int32_t(r.Dword());
        control.windowClass = r.Name();
        control.text = r.Name();
        const uint16_t extra = r.Word();
        for (uint16_t b = 0; b < extra; ++b) r.Byte();
        dialog.controls.push_back(control);
    }
    dialog.bad = r.Bad();
    return dialog;
}

// The window class and the low style bits (the control's own type) that each kind compiles to.
struct KindForm {
    uint16_t windowClass;   // the predefined class's atom, or 0
    const char* className;  // its name, as a CONTROL statement gives it
    uint32_t styleMask, style;
};

KindForm FormOf(ui::ControlKind kind) {
    using K = ui::ControlKind;
    switch (kind) {
        case K::PushButton:
            return {kButtonClass, "button", 0xF, 0x0};  // BS_PUSHBUTTON
        case K::DefPushButton:
            return {kButtonClass, "button", 0xF, 0x1};  // BS_DEFPUSHBUTTON
        case K::GroupBox:
            return {kButtonClass, "button", 0xF, 0x7};  // BS_GROUPBOX
        case K::StaticLeft:
            return {kStaticClass, "static", 0x1F, 0x0};  // SS_LEFT
        case K::StaticLeftNoPrefix:
            return {kStaticClass, "static", 0x9F, 0x80};  // SS_NOPREFIX
        case K::StaticCentre:
            return {kStaticClass, "static", 0x1F, 0x1};  // SS_CENTER
        // SS_LEFTNOWORDWRAP and SS_CENTERIMAGE
        case K::StaticLeftNoWrap:
            return {kStaticClass, "static", 0x21F, 0x20C};
        case K::StaticSunken:
            return {kStaticClass, "static", 0x101F, 0x1000};  // SS_SUNKEN
        case K::StaticPath:
            return {kStaticClass, "static", 0xC01F, 0x8000};  // SS_PATHELLIPSIS
        case K::StaticIcon:
            return {kStaticClass, "static", 0x1F, 0x3};  // SS_ICON
        case K::DropDownList:
            return {kComboBoxClass, "combobox", 0x3, 0x3};  // CBS_DROPDOWNLIST
        case K::ProgressBar:
            return {0, "msctls_progress32", kWsBorder, 0};
        case K::ProgressBarBordered:
            return {0, "msctls_progress32", kWsBorder, kWsBorder};
    }
    return {};
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class WindowsResourcesTest : public testing::Test {
  protected:
    void SetUp() override { resources = ReadResources(DLV_RESOURCE_FILE); }
    std::vector<Resource> resources;
};

TEST_F(WindowsResourcesTest, EachDialogTemplateIsCompiledAsTheDataSaysIt) {
    for (const ui::DialogTemplate* source :
         {&ui::AboutDialogTemplate(), &ui::MainDialogTemplate(), &ui::VersionDialogTemplate(),
          &ui::StationDialogTemplate()}) {
        SCOPED_TRACE(source->resourceId);
        const Resource* resource = Find(resources, kRtDialog, uint16_t(source->resourceId));
        ASSERT_NE(resource, nullptr);
        const CompiledDialog dialog = ReadDialog(resource->data);
        ASSERT_FALSE(dialog.bad);
        EXPECT_EQ(dialog.width, source->width);
        EXPECT_EQ(dialog.height, source->height);
        EXPECT_EQ(dialog.caption, source->caption);
        EXPECT_EQ(dialog.typeface, source->fontFamily);
        EXPECT_EQ(dialog.points, source->fontPoints);
        EXPECT_EQ(dialog.charset, source->fontCharset);
        EXPECT_EQ((dialog.style & kWsMinimizeBox) != 0, source->minimizeBox);
        EXPECT_EQ((dialog.exStyle & kWsExAppWindow) != 0, source->appWindow);

        ASSERT_EQ(dialog.controls.size(), source->controls.size());
        for (size_t i = 0; i < dialog.controls.size(); ++i) {
            const CompiledControl& compiled = dialog.controls[i];
            const ui::TemplateControl& control = source->controls[i];
            SCOPED_TRACE(control.id);
            EXPECT_EQ(compiled.id, control.id);
            EXPECT_EQ(compiled.x, control.rect.x);
            EXPECT_EQ(compiled.y, control.rect.y);
            EXPECT_EQ(compiled.width, control.rect.width);
            EXPECT_EQ(compiled.height, control.rect.height);
            // Class names are not case-sensitive; the resource compiler may write either form.
            const KindForm form = FormOf(control.kind);
            const bool atom = form.windowClass != 0 && compiled.windowClass.id == form.windowClass;
            EXPECT_TRUE(atom || Lower(compiled.windowClass.text) == form.className)
                << compiled.windowClass.text;
            EXPECT_EQ(compiled.style & form.styleMask, form.style);
            if (control.kind == ui::ControlKind::StaticIcon) {
                EXPECT_EQ(compiled.text.id, kIdrMainFrame);
            } else {
                EXPECT_EQ(compiled.text.text, control.text);
            }
        }
    }
}

// String 101 is entry 5 of the string block 7; each entry is a length and UTF-16 text.
TEST_F(WindowsResourcesTest, TheAboutEntryIsString101) {
    const Resource* block = Find(resources, kRtString, kIdsAboutBox / 16 + 1);
    ASSERT_NE(block, nullptr);
    Reader r(block->data, 0);
    for (int entry = 0; entry < kIdsAboutBox % 16; ++entry) {
        const uint16_t length = r.Word();
        for (uint16_t c = 0; c < length; ++c) r.Word();
    }
    const uint16_t length = r.Word();
    std::vector<uint8_t> text;
    for (uint16_t c = 0; c < 2 * length; ++c) text.push_back(r.Byte());
    text.push_back(0);
    text.push_back(0);
    EXPECT_EQ(Reader(text, 0).Text(), kAboutMenuText);
}

TEST_F(WindowsResourcesTest, TheIconAndTheVersionBlockAreThere) {
    EXPECT_NE(Find(resources, kRtGroupIcon, kIdrMainFrame), nullptr);
    int icons = 0;
    for (const Resource& resource : resources) icons += resource.type.id == kRtIcon;
    EXPECT_EQ(icons, 4);  // 16, 32, 48 and 64 pixels: sharp up to twice the normal scale
    const Resource* version = Find(resources, kRtVersion, 1);
    ASSERT_NE(version, nullptr);
    const auto holds = [&](const std::string& ascii) {
        std::vector<uint8_t> utf16;
        for (char c : ascii) {
            utf16.push_back(uint8_t(c));
            utf16.push_back(0);
        }
        return std::search(version->data.begin(), version->data.end(), utf16.begin(),
                           utf16.end()) != version->data.end();
    };
    EXPECT_TRUE(holds("1.0.0.1"));
    EXPECT_TRUE(holds("DownLoad_Varro"));
}

// The manifest that Windows reads as the program starts (resource 1): the common controls of
// version 6, and awareness of the display's scale, per monitor where Windows can.
TEST_F(WindowsResourcesTest, TheManifestAsksForCommonControls6AndTheDisplaysScale) {
    const Resource* manifest = Find(resources, kRtManifest, 1);
    ASSERT_NE(manifest, nullptr);
    const std::string text(manifest->data.begin(), manifest->data.end());
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(text.find(">PerMonitorV2, system</dpiAwareness>"), std::string::npos);
    EXPECT_NE(text.find(">true</dpiAware>"), std::string::npos);
}

}  // namespace
