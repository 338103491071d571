/*
 * Finds who holds a device by comparing identities, not path names. FindDeviceHolders takes the
 * identity of the device path, then walks the numeric folders under procRoot and has ProcessHolds
 * compare every open descriptor with it. Errors on the way shorten the result instead of being
 * reported, so an empty list can also mean that nothing could be read.
 */
#include "platform/linux/DeviceHolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// What makes two paths the same device: the device number for device nodes (several nodes
// may name one device), the inode otherwise.
struct DeviceIdentity {
    bool isDeviceNode = false;
    dev_t rdev = 0;
    dev_t dev = 0;
    ino_t ino = 0;

    bool Matches(const struct stat& info) const {
        if (isDeviceNode) {
            // The node type is tested first because st_rdev identifies a device only for character
            // and block nodes.
            return (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) && info.st_rdev == rdev;
        }
        return info.st_dev == dev && info.st_ino == ino;
    }
};

// Follows symbolic links, so a link to a device node gives the identity of the node itself. On
// false, `identity` is left unchanged.
bool IdentityOf(const std::string& path, DeviceIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    identity.isDeviceNode = S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
    identity.rdev = info.st_rdev;
    identity.dev = info.st_dev;
    identity.ino = info.st_ino;
    return true;
}

bool IsPidName(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Whether any open descriptor of the process refers to the device.
bool ProcessHolds(const fs::path& processDir, const DeviceIdentity& identity) {
    // A descriptor folder that cannot be opened sets this, so the loop does not start and the
    // process counts as no holder.
    std::error_code error;
    // Incremented by hand: a process may end while its descriptors are listed.
    for (fs::directory_iterator fd(processDir / "fd", error);
         !error && fd != fs::directory_iterator(); fd.increment(error)) {
        struct stat info {};
        // stat follows the descriptor's link to the open file itself.
        if (::stat(fd->path().c_str(), &info) == 0 && identity.Matches(info)) return true;
    }
    return false;
}

// Gives "?" when the name cannot be read, for example because the process ended after its
// descriptors were checked.
std::string CommandName(const fs::path& processDir) {
    std::ifstream in(processDir / "comm");
    std::string comm;
    std::getline(in, comm);
    return comm.empty() ? std::string("?") : comm;
}

}  // namespace

std::vector<DeviceHolder> FindDeviceHolders(const std::string& devicePath,
                                            const std::string& procRoot) {
    std::vector<DeviceHolder> holders;
    DeviceIdentity identity;
    if (!IdentityOf(devicePath, identity)) return holders;
    std::error_code error;
    for (fs::directory_iterator process(procRoot, error);
         !error && process != fs::directory_iterator(); process.increment(error)) {
        const std::string name = process->path().filename().string();
        // The name test also skips /proc/self, which would otherwise be scanned as a second entry
        // for this process.
        if (!IsPidName(name) || !ProcessHolds(process->path(), identity)) continue;
        const int pid = int(std::strtol(name.c_str(), nullptr, 10));
        holders.push_back(DeviceHolder{pid, CommandName(process->path())});
    }
    // Directory order is unspecified; sorting by number puts pid 99 before pid 1234, which sorting
    // by name would not.
    std::sort(holders.begin(), holders.end(),
              [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
    return holders;
}

// Holders 99 "screen" and 1234 "minicom" give " (pid 99 screen, pid 1234 minicom)"; the leading
// space lets the text follow a sentence directly.
std::string DescribeHolders(const std::vector<DeviceHolder>& holders) {
    if (holders.empty()) return std::string();
    std::string text = " (";
    for (size_t i = 0; i < holders.size(); ++i) {
        if (i > 0) text += ", ";
        text += "pid " + std::to_string(holders[i].pid) + " " + holders[i].comm;
    }
    return text + ")";
}

}  // namespace platform
