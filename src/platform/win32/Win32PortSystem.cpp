/*
 * Lists the present serial and parallel ports through SetupAPI and opens one by name. Listing
 * walks the devices of the ports class, reading a description from each device's properties and a
 * port name from its registry key; a device lacking either is left out. Opening does not consult
 * the list: it checks the form of the name and leaves the rest to OpenSerialDevice.
 */
#include "platform/win32/Win32PortSystem.h"

#include <windows.h>

#include <setupapi.h>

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
    // SetupAPI rejects the structure unless its size is filled in before the first call.
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        // A device being added or removed shows up half-made: skip what cannot be read.
        const std::optional<std::string> description = DeviceDescription(devices, device);
        if (!description) continue;
        const std::optional<std::string> name = PortName(devices, device);
        if (!name) continue;
        // The third field is the full device path: COM7 gives \\.\COM7.
        ports.push_back(PortInfo{*name, *description, "\\\\.\\" + *name});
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
