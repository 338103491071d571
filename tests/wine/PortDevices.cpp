/*
 * Makes and unmakes serial port entries under the registry's Enum branch. A PortDevice writes its
 * instance key and a parameters key below it; leaving the ports class, whether through Remove or
 * the sweep over a whole device id, comes down to Unlist deleting one value. Registry failures
 * while making a device are reported as test failures, while those met in taking one out are
 * passed over.
 */
#include "PortDevices.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/WideText.h"

namespace wine_tests {
namespace {

const std::wstring kEnum = L"System\\CurrentControlSet\\Enum\\";

void SetText(HKEY key, const wchar_t* name, const std::string& value) {
    const std::wstring wide = platform::win32::Widen(value);
    // REG_SZ data is counted in bytes with its terminating null: "COM23" is (5 + 1) * 2 = 12.
    const LSTATUS status =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                       DWORD((wide.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(status, ERROR_SUCCESS);
}

// Opens the key if it is already there and makes missing parents on the way. The caller closes the
// handle, and must check for null, since EXPECT_EQ lets the test run on.
HKEY CreateKey(const std::wstring& path) {
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
    EXPECT_EQ(status, ERROR_SUCCESS) << platform::win32::Narrow(path);
    return key;
}

// A value goes, no key: see the header.
void Unlist(HKEY parent, const std::wstring& instance) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, instance.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, L"ClassGUID");
    RegCloseKey(key);
}

}  // namespace

void UnlistAllPortDevices(const std::string& deviceId) {
    HKEY device = nullptr;
    const std::wstring path = kEnum + platform::win32::Widen(deviceId);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_SET_VALUE, &device) !=
        ERROR_SUCCESS)
        return;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        // In, the buffer's size with room for the null; out, the name's length. It must be set
        // again each round, or a short name would leave too little room for a longer one.
        DWORD length = 256;
        if (RegEnumKeyExW(device, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        Unlist(device, name);
    }
    RegCloseKey(device);
}

std::string ProcessTag() {
    return "dlv" + std::to_string(GetCurrentProcessId());
}

PortDevice::PortDevice(std::string instance, const std::string& description,
                       const std::string& portName, Parts parts, const std::string& location)
    : m_instance(std::move(instance)) {
    const std::wstring path = kEnum + platform::win32::Widen(m_instance);
    HKEY key = CreateKey(path);
    if (key == nullptr) return;
    // Set before the values are written, so that Remove still acts when one of them fails.
    m_present = true;
    if (parts != Parts::NoClass) {
        SetText(key, L"ClassGUID", "{4d36e978-e325-11ce-bfc1-08002be10318}");
        SetText(key, L"Class", "Ports");
    }
    if (parts != Parts::NoDescription) {
        SetText(key, L"DeviceDesc", description);
        SetText(key, L"FriendlyName", description + " (" + portName + ")");
    }
    if (!location.empty()) SetText(key, L"LocationInformation", location);
    RegCloseKey(key);
    if (parts == Parts::NoPortName) return;
    HKEY parameters = CreateKey(path + L"\\Device Parameters");
    if (parameters == nullptr) return;
    SetText(parameters, L"PortName", portName);
    RegCloseKey(parameters);
}

void PortDevice::Remove() {
    if (!m_present) return;
    m_present = false;
    Unlist(HKEY_LOCAL_MACHINE, kEnum + platform::win32::Widen(m_instance));
}

}  // namespace wine_tests
