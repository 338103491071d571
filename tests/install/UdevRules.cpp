/*
 * Evaluates a small part of udev's rule language for one device event and records the properties
 * and tags the rules assign. The whole text is parsed first and each token checked as it is read,
 * so what lies outside that part is refused before the event is changed. Every GOTO must then have
 * a later LABEL. After that the lines run from top to bottom: one whose matches all hold applies
 * its assignments and may jump forward. The event is input and result at once, so later lines see
 * what earlier ones assigned. A returned string is the reason for a refusal.
 */
#include "install/UdevRules.h"

#include <fnmatch.h>

#include <cctype>
#include <sstream>

namespace {

// Matches and assignments share this type, and the operator tells them apart. The argument is
// empty when the key has no braces.
struct Token {
    std::string key;       // ENV, ATTRS, GOTO, ...
    std::string argument;  // what is inside {...}
    std::string op;        // == != = +=
    std::string value;
};

// The number counts every line of the text from 1, blank lines and comments included, so that
// messages point to the right place.
struct RuleLine {
    int number = 0;
    std::vector<Token> tokens;
};

bool IsMatch(const Token& token) {
    return token.op == "==" || token.op == "!=";
}

bool IsParentKey(const std::string& key) {
    return key == "KERNELS" || key == "SUBSYSTEMS" || key == "ATTRS";
}

// udev globbing: alternatives separated by |, each a shell pattern; "" matches only "".
bool GlobMatches(const std::string& pattern, const std::string& value) {
    std::stringstream alternatives(pattern);
    std::string alternative;
    // An empty pattern gives getline nothing to read, so without this line it would not match even
    // an empty value.
    if (pattern.empty()) return value.empty();
    while (std::getline(alternatives, alternative, '|')) {
        // With no flags, * also matches a slash, and case counts. For "ttyACM*|ttyUSB*" and
        // ttyUSB0 the first alternative fails and the second matches.
        if (fnmatch(alternative.c_str(), value.c_str(), 0) == 0) return true;
    }
    return false;
}

// An attribute that does not exist fails the match whatever the operator, as in udev.
bool AttributeMatches(const Token& token, const UdevDevice& device) {
    const auto found = device.attributes.find(token.argument);
    if (found == device.attributes.end()) return false;
    // Comparing the two truths serves both operators: == needs a match, != needs none.
    return GlobMatches(token.value, found->second) == (token.op == "==");
}

// Expects one of the three parent keys. What is neither ATTRS nor KERNELS is treated as
// SUBSYSTEMS.
bool ParentTokenMatches(const Token& token, const UdevDevice& device) {
    if (token.key == "ATTRS") return AttributeMatches(token, device);
    const std::string& value = token.key == "KERNELS" ? device.kernel : device.subsystem;
    return GlobMatches(token.value, value) == (token.op == "==");
}

bool DeviceTokenMatches(const Token& token, const UdevEvent& event) {
    // The first device of the chain is the event's own. The chain must not be empty, which
    // ApplyUdevRules has checked.
    const UdevDevice& device = event.chain.front();
    if (token.key == "ATTR") return AttributeMatches(token, device);
    std::string value;
    if (token.key == "ACTION") value = event.action;
    if (token.key == "KERNEL") value = device.kernel;
    if (token.key == "SUBSYSTEM") value = device.subsystem;
    // A property that is not set compares as an empty string, so ENV{X}!="1" holds for it. A
    // missing attribute, in contrast, fails either way.
    if (token.key == "ENV" && event.env.count(token.argument)) value = event.env.at(token.argument);
    if (token.key == "TAG") {
        // One matching tag is enough for ==, while != needs that none matches and so holds for an
        // event without tags.
        bool any = false;
        for (const std::string& tag : event.tags) any = any || GlobMatches(token.value, tag);
        return any == (token.op == "==");
    }
    return GlobMatches(token.value, value) == (token.op == "==");
}

// The parent keys of a line must all match on one device of the chain.
bool ParentsMatch(const RuleLine& line, const UdevEvent& event) {
    bool hasParentKeys = false;
    for (const Token& token : line.tokens) hasParentKeys = hasParentKeys || IsParentKey(token.key);
    if (!hasParentKeys) return true;
    for (const UdevDevice& device : event.chain) {
        // Starts afresh for each device, so matches on different devices never add up. With
        // SUBSYSTEMS=="usb-serial" and ATTRS{interface}, one key may hold on the port and the
        // other on the interface above it, and the line still fails.
        bool all = true;
        for (const Token& token : line.tokens) {
            if (IsParentKey(token.key)) all = all && ParentTokenMatches(token, device);
        }
        if (all) return true;
    }
    return false;
}

// Assignments are passed over, so a line without any match key always applies.
bool LineMatches(const RuleLine& line, const UdevEvent& event) {
    for (const Token& token : line.tokens) {
        if (IsMatch(token) && !IsParentKey(token.key) && !DeviceTokenMatches(token, event)) {
            return false;
        }
    }
    return ParentsMatch(line, event);
}

std::optional<std::string> CheckToken(const Token& token) {
    static const std::set<std::string> deviceKeys = {"ACTION", "KERNEL", "SUBSYSTEM",
                                                     "ENV",    "ATTR",   "TAG"};
    const bool needsArgument = token.key == "ENV" || token.key == "ATTR" || token.key == "ATTRS";
    // Equal truths mean a mismatch: ENV without braces is refused, and so is KERNEL with an
    // argument.
    if (needsArgument == token.argument.empty()) return "argument of " + token.key;
    if (IsMatch(token)) {
        if (deviceKeys.count(token.key) || IsParentKey(token.key)) return std::nullopt;
        return "match on " + token.key;
    }
    if (token.key == "ENV" && token.op == "=") return std::nullopt;
    if (token.key == "TAG" && (token.op == "=" || token.op == "+=")) return std::nullopt;
    if ((token.key == "GOTO" || token.key == "LABEL") && token.op == "=") return std::nullopt;
    return "assignment " + token.key + token.op;
}

// One token: KEY[{argument}] operator "value". Advances `at` past it.
std::optional<Token> ReadToken(const std::string& text, size_t& at) {
    Token token;
    // The key ends at the first character that is not a capital letter. The cast is needed because
    // isupper is undefined for negative values.
    while (at < text.size() && std::isupper(static_cast<unsigned char>(text[at]))) {
        token.key += text[at++];
    }
    if (at < text.size() && text[at] == '{') {
        const size_t close = text.find('}', at);
        if (close == std::string::npos) return std::nullopt;
        token.argument = text.substr(at + 1, close - at - 1);
        at = close + 1;
    }
    // The two-character operators come before "=", or == would be read as = and then fail for want
    // of a quote. -= and := are read only so that CheckToken can name them in its refusal.
    for (const char* op : {"==", "!=", "+=", "-=", ":=", "="}) {
        if (text.compare(at, std::char_traits<char>::length(op), op) == 0) {
            token.op = op;
            break;
        }
    }
    at += token.op.size();
    // The quote must follow the operator directly, so KERNEL == "x" with blanks is refused.
    if (token.key.empty() || token.op.empty() || at >= text.size() || text[at] != '"') {
        return std::nullopt;
    }
    const size_t close = text.find('"', at + 1);
    if (close == std::string::npos) return std::nullopt;
    token.value = text.substr(at + 1, close - at - 1);
    // An escaped quote would already have ended the value too early, so a backslash refuses the
    // token.
    if (token.value.find('\\') != std::string::npos) return std::nullopt;  // no escapes here
    at = close + 1;
    return token;
}

std::optional<std::string> ParseLine(const std::string& text, RuleLine& line) {
    size_t at = 0;
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at >= text.size()) return std::nullopt;
        std::optional<Token> token = ReadToken(text, at);
        if (!token) return "cannot read a key, operator and quoted value";
        if (std::optional<std::string> refused = CheckToken(*token)) return refused;
        line.tokens.push_back(*token);
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        // In KERNEL=="tty*" TAG+="t" the position is now at the T, and the line is refused. A
        // comma at the very end is accepted, because the next round finds nothing more to read.
        if (at < text.size() && text[at] != ',') return "tokens must be separated by commas";
        ++at;
    }
}

std::optional<std::string> ParseRules(const std::string& rulesText, std::vector<RuleLine>& lines) {
    std::stringstream in(rulesText);
    std::string physical;
    int number = 0;
    while (std::getline(in, physical)) {
        ++number;
        const size_t first = physical.find_first_not_of(" \t");
        if (first == std::string::npos || physical[first] == '#') continue;
        // Lines are never joined, so a continued one is refused rather than read by halves.
        // Comments have been skipped by now and may end in a backslash.
        if (physical.back() == '\\') return "line " + std::to_string(number) + ": continued";
        RuleLine line;
        line.number = number;
        if (std::optional<std::string> refused = ParseLine(physical.substr(first), line)) {
            return "line " + std::to_string(number) + ": " + *refused;
        }
        lines.push_back(line);
    }
    return std::nullopt;
}

// Gives the first token with this key. The pointer leads into the line's own vector and is good
// only while that stays unchanged.
const Token* FindKey(const RuleLine& line, const std::string& key) {
    for (const Token& token : line.tokens) {
        if (token.key == key) return &token;
    }
    return nullptr;
}

// The index of the line after `from` that holds LABEL="label"; lines.size() when none.
size_t FindLabel(const std::vector<RuleLine>& lines, size_t from, const std::string& label) {
    // The search starts after the jump's own line, so jumps only go forward and the rules cannot
    // loop.
    for (size_t i = from + 1; i < lines.size(); ++i) {
        const Token* found = FindKey(lines[i], "LABEL");
        if (found != nullptr && found->value == label) return i;
    }
    return lines.size();
}

void Assign(const Token& token, UdevEvent& event) {
    if (token.key == "ENV") event.env[token.argument] = token.value;
    // Clearing comes before the insert below: with the tags a and b, TAG="c" leaves only c, while
    // TAG+="c" leaves all three.
    if (token.key == "TAG" && token.op == "=") event.tags.clear();
    if (token.key == "TAG") event.tags.insert(token.value);
}

}  // namespace

std::optional<std::string> ApplyUdevRules(const std::string& rulesText, UdevEvent& event) {
    std::vector<RuleLine> lines;
    if (std::optional<std::string> refused = ParseRules(rulesText, lines)) return refused;
    if (event.chain.empty()) return "the event has no device";
    for (size_t i = 0; i < lines.size(); ++i) {
        const Token* jump = FindKey(lines[i], "GOTO");
        // Checked for lines that would not match this event too, so a refusal does not depend on
        // the device. It also means that the search in the loop below always finds its label.
        if (jump != nullptr && FindLabel(lines, i, jump->value) == lines.size()) {
            return "line " + std::to_string(lines[i].number) + ": GOTO without a later LABEL";
        }
    }
    // A jump sets i one short of the label, because the loop still adds one. With GOTO on line
    // index 0 and its LABEL on 2, i becomes 1 and then 2, and index 1 is never run.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!LineMatches(lines[i], event)) continue;
        for (const Token& token : lines[i].tokens) {
            if (!IsMatch(token) && token.key != "GOTO" && token.key != "LABEL")
                Assign(token, event);
        }
        // The label line itself is next; its own tokens are only the label.
        if (const Token* jump = FindKey(lines[i], "GOTO")) i = FindLabel(lines, i, jump->value) - 1;
    }
    return std::nullopt;
}
