#include "platform/win32/Win32PortSystem.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>

#include <cwctype>
#include <optional>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32SerialPort.h"

namespace platform {
namespace {

// The setup class of serial and parallel ports.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Empty when the property is missing, is not a plain string or does not fit the buffer.
std::optional<std::string> DeviceDescription(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    wchar_t text[1024];
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_DEVICEDESC, &type,
                                           reinterpret_cast<BYTE*>(text),
                                           sizeof text - sizeof(wchar_t), nullptr))
        return std::nullopt;
    if (type != REG_SZ) return std::nullopt;
    text[1023] = L'\0';
    return win32::Narrow(text);
}

std::optional<std::string> PortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const HKEY key =
        SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    // This call reports failure as INVALID_HANDLE_VALUE, not as null.
    if (key == INVALID_HANDLE_VALUE) return std::nullopt;
    wchar_t name[256] = {};
    DWORD type = 0;
    DWORD size = sizeof name - sizeof(wchar_t);  // room for the NUL the value may lack
    const LSTATUS status =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    // The size comes back in bytes: COM7 with its NUL is 10, so index 5 is written. The largest,
    // 510, gives 255, the last element.
    name[size / sizeof(wchar_t)] = L'\0';
    if (name[0] == L'\0') return std::nullopt;
    return win32::Narrow(name);
}

std::wstring InstanceId(DEVINST node) {
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    if (CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
    return id;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towupper(c));
    return text;
}

// A USB device's own node: "USB\VID_xxxx&PID_xxxx\...", not one of its interfaces (&MI_nn)
// and not a hub's root.
bool IsUsbDeviceId(const std::wstring& id) {
    const std::wstring upper = Upper(id);
    return upper.rfind(L"USB\\VID_", 0) == 0 && upper.find(L"&MI_") == std::wstring::npos;
}

// The first string of a node's property (a multi-string gives its first entry).
std::wstring NodeText(DEVINST node, ULONG property) {
    wchar_t text[1024] = {};
    ULONG size = sizeof text - 2 * sizeof(wchar_t);
    if (CM_Get_DevNode_Registry_PropertyW(node, property, nullptr, text, &size, 0) != CR_SUCCESS)
        return {};
    return text;
}

std::wstring DeviceText(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[1024] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type,
                                           reinterpret_cast<BYTE*>(text),
                                           sizeof text - 2 * sizeof(wchar_t), nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    return text;
}

// Four hex digits after `key` ("VID_", "PID_") in a device id, lower case; empty without.
std::string IdField(const std::wstring& id, const wchar_t* key) {
    const std::wstring upper = Upper(id);
    const size_t at = upper.find(key);
    if (at == std::wstring::npos || at + 4 + 4 > upper.size()) return {};
    std::string digits = win32::Narrow(upper.substr(at + 4, 4));
    for (char& c : digits) c = char(std::tolower(static_cast<unsigned char>(c)));
    return digits;
}

// The last part of a USB device's id is its serial number, unless Windows made one up (those
// hold '&').
std::string SerialOf(const std::wstring& usbDeviceId) {
    const size_t slash = usbDeviceId.rfind(L'\\');
    if (slash == std::wstring::npos) return {};
    const std::wstring last = usbDeviceId.substr(slash + 1);
    if (last.empty() || last.find(L'&') != std::wstring::npos) return {};
    return win32::Narrow(last);
}

std::wstring DeviceLocation(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const std::wstring paths = DeviceText(devices, device, SPDRP_LOCATION_PATHS);
    return paths.empty() ? DeviceText(devices, device, SPDRP_LOCATION_INFORMATION) : paths;
}

std::wstring NodeLocation(DEVINST node) {
    const std::wstring paths = NodeText(node, CM_DRP_LOCATION_PATHS);
    return paths.empty() ? NodeText(node, CM_DRP_LOCATION_INFORMATION) : paths;
}

// The USB device above an interface's node, within two steps; none when the system gives no
// parent (Wine does not).
std::optional<DEVINST> UsbDeviceAbove(DEVINST node) {
    for (int up = 0; up < 2; ++up) {
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return std::nullopt;
        node = parent;
        if (IsUsbDeviceId(InstanceId(node))) return node;
    }
    return std::nullopt;
}

// The port's USB device: the port's own node, or the device above the interface it is on.
// Without a parent to ask, the interface's own location stands in for its device's.
void AddUsbIdentity(HDEVINFO devices, SP_DEVINFO_DATA& device, PortInfo& port) {
    const std::wstring ownId = InstanceId(device.DevInst);
    if (Upper(ownId).rfind(L"USB\\VID_", 0) != 0) return;  // not on USB
    std::wstring usbId = ownId;
    std::wstring location;
    if (IsUsbDeviceId(ownId)) {
        location = DeviceLocation(devices, device);
    } else if (const std::optional<DEVINST> usbDevice = UsbDeviceAbove(device.DevInst)) {
        usbId = InstanceId(*usbDevice);
        location = NodeLocation(*usbDevice);
    } else {
        location = DeviceText(devices, device, SPDRP_LOCATION_INFORMATION);
        usbId.clear();  // an interface's id holds no serial number
    }
    port.usbLocation = win32::Narrow(location);
    port.vendorId = IdField(ownId, L"VID_");
    port.productId = IdField(ownId, L"PID_");
    if (!usbId.empty()) port.serialNumber = SerialOf(usbId);
}

// The name gets appended to a device prefix, so separators and colons are refused to keep it a
// single name.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

std::vector<PortInfo> Win32PortSystem::ListPorts() {
    std::vector<PortInfo> ports;
    const HDEVINFO devices = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        // A device being added or removed shows up half-made: skip what cannot be read.
        const std::optional<std::string> description = DeviceDescription(devices, device);
        if (!description) continue;
        const std::optional<std::string> name = PortName(devices, device);
        if (!name) continue;
        PortInfo port;
        port.name = *name;
        port.description = *description;
        port.devicePath = "\\\\.\\" + *name;
        AddUsbIdentity(devices, device, port);
        ports.push_back(port);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return ports;
}

SerialPortHandle Win32PortSystem::OpenPort(const std::string& name) {
    // OpenSerialDevice traces its own failures; only a refused name is reported here.
    if (IsPlainName(name)) return OpenSerialDevice(name);
    Trace("cannot open port \"" + name + "\": no such serial port is present");
    return nullptr;
}

}  // namespace platform
