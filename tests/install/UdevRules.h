#pragma once
// A small evaluator for the part of the udev rule syntax that our rules file uses, to run the
// file against fake devices: == and != with glob patterns (alternatives with |), the device's
// own ACTION, KERNEL, SUBSYSTEM, ENV, ATTR and TAG, the parent walk of KERNELS, SUBSYSTEMS and
// ATTRS (all on one device of the chain), ENV and TAG assignments, GOTO and LABEL.
// Anything else is refused, so that a rule the evaluator cannot judge fails the test.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct UdevDevice {
    std::string kernel;
    std::string subsystem;
    std::map<std::string, std::string> attributes;  // sysfs attributes that exist
};

struct UdevEvent {
    std::string action = "add";
    std::vector<UdevDevice> chain;  // the event's device first, then its parents upwards
    std::map<std::string, std::string> env;
    std::set<std::string> tags;
};

// Applies the rules to the event. Returns the reason when the text uses syntax outside the
// subset above (with its line number), nothing when every line was understood.
std::optional<std::string> ApplyUdevRules(const std::string& rulesText, UdevEvent& event);
