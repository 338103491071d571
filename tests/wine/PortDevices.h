#pragma once
// Serial port devices made in the Wine prefix's registry, where SetupAPI lists them as present
// members of the ports class: HKLM\System\CurrentControlSet\Enum\<instance> with the class
// GUID, a description and a "Device Parameters" key holding "PortName".
//
// A device goes as an unplugged one does on Windows, whose key stays: it leaves the ports
// class (its class GUID goes), and its keys stay until the test run ends (wine-fixture.sh).
// Wine 8's wineserver can crash when a key is deleted while another thread or process reads
// the device tree, which every search does.

#include <string>

namespace wine_tests {

// Unique to this process, so that tests running side by side in one prefix keep apart.
std::string ProcessTag();

// Takes every device below Enum\<deviceId> out of the ports class: what processes that ended
// without removing theirs left listed.
void UnlistAllPortDevices(const std::string& deviceId);

class PortDevice {
  public:
    enum class Parts { Whole, NoDescription, NoPortName, NoClass };

    // `instance` below Enum, e.g. "USB\\VID_1D6B&PID_0104&MI_00\\7&1&0".
    // `location`: the device's "LocationInformation", where it is plugged in; none when empty.
    PortDevice(std::string instance, const std::string& description, const std::string& portName,
               Parts parts = Parts::Whole, const std::string& location = "");
    ~PortDevice() { Remove(); }
    PortDevice(const PortDevice&) = delete;
    PortDevice& operator=(const PortDevice&) = delete;

    // Takes the device out of the ports class (again: nothing).
    void Remove();

  private:
    std::string m_instance;
    bool m_present = false;
};

}  // namespace wine_tests
