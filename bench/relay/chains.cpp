/*
 * Builds and runs the benchmark's relay chains. Setup's constructor makes a scratch folder with an
 * empty subfolder and writes the translation files: random keys, or the rule output cases' own
 * rules. The destructor removes the whole folder. launch() and launchCommand() map each Chain to
 * the command line that puts that relay, with its options and files, in front of the server
 * command. The rule keys are drawn so that none occurs in any text the chains carry, except the
 * one keyed word, which is placed on purpose.
 */
#include "chains.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>

#include "carried_text.h"
#include "rule_output.h"

namespace bench {

namespace {

// mkdtemp replaces the trailing XXXXXX in place, so the buffer it fills is the folder's real path.
std::string newScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varimux-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    return pattern;
}

// A key made only of the long line's byte would match inside that line; an empty key also returns
// true here. Any other key is rejected if it is a substring of any carried text.
bool matchesCarriedText(const std::string& key) {
    if (key.find_first_not_of(longLineByte) == std::string::npos) return true;
    return std::any_of(carriedTexts.begin(), carriedTexts.end(), [&](std::string_view text) {
        return text.find(key) != std::string_view::npos;
    });
}

// Random lower case words of 5 to 8 letters: unlike keys that share a rare prefix, their
// first bytes are as common as the text's, the hard case for a key search.
std::set<std::string> randomKeys(int count) {
    // The fixed seed gives the same keys on every run, so rounds and runs compare the same tables.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> length(5, 8);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::set<std::string> keys;
    // Duplicates and rejected keys do not count, so this loops until count distinct unmatched keys
    // exist; each key is 5 to 8 letters long.
    while (static_cast<int>(keys.size()) < count) {
        std::string key(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : key) {
            c = static_cast<char>(letter(random));
        }
        if (!matchesCarriedText(key)) keys.insert(std::move(key));
    }
    return keys;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + path);
}

// Both directions get the rules, since each direction applies its own table; with
// keyedWord, it stands for one of the random keys.
void writeRules(const std::string& path, int count, bool withKeyedWord = false) {
    std::set<std::string> keys = randomKeys(count);
    if (withKeyedWord) {
        // The set is sorted, so this drops the alphabetically first key and keeps the total at
        // count. keyedWord occurs in keyedLine, so randomKeys never returns it and the insert
        // always adds a new key.
        keys.erase(keys.begin());
        keys.insert(std::string(keyedWord));
    }
    std::string text;
    // Each key becomes "key := y" under both sections; 10 keys give 22 lines in all.
    for (const char* section : {"[Client2Server]", "[Server2Client]"}) {
        text += std::string(section) + "\n";
        for (const std::string& key : keys) {
            text += key + " := y\n";
        }
    }
    writeFile(path, text);
}

// Many keys in one direction: what they cost to load and hold, not to scan.
void writeManyKeys(const std::string& path, int count) {
    std::string text = "[Client2Server]\n";
    for (const std::string& key : randomKeys(count)) {
        text += key + " := y\n";
    }
    writeFile(path, text);
}

// socat splits its EXEC address at blanks and treats , : ! as its own syntax.
std::string socatAddress(const std::vector<std::string>& command) {
    std::string address = "EXEC:";
    for (const std::string& word : command) {
        // The check runs on every word, program path included, and throws instead of trying to
        // escape the text.
        if (word.find_first_of(" ,:!'\"\\") != std::string::npos) {
            throw std::runtime_error("socat cannot run a path with blanks or , : ! " + word);
        }
        address += (&word == &command.front() ? "" : " ") + word;
    }
    // Pipes, like the other chains; socat would use a socket pair otherwise.
    return address + ",pipes";
}

}  // namespace

std::string_view chainName(Chain chain) {
    switch (chain) {
        case Chain::direct:
            return "direct";
        case Chain::socat:
            return "socat";
        case Chain::cRelay:
            return "C relay";
        case Chain::cRelayLog:
            return "C relay /l";
        case Chain::varimux:
            return "varimux";
        case Chain::varimuxLog:
            return "+/l";
        case Chain::varimuxLogSent:
            return "+/l sent";
        case Chain::varimuxRules10:
            return "+10 rules";
        case Chain::varimuxRules1000:
            return "+1000 rules";
        case Chain::varimuxRules1000Keyed:
            return "+1000, 1%";
        case Chain::varimuxRules100000:
            return "+100000";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

Setup::Setup(Programs programs) : programs(std::move(programs)) {
    scratch = newScratchFolder();
    emptyFolder = scratch + "/empty";
    std::filesystem::create_directory(emptyFolder);
    logFile = scratch + "/bench.log";
    rules10File = scratch + "/rules10.ini";
    rules1000File = scratch + "/rules1000.ini";
    rules1000KeyedFile = scratch + "/rules1000keyed.ini";
    rules100000File = scratch + "/rules100000.ini";
    rules100000BothFile = scratch + "/rules100000both.ini";
    writeRules(rules10File, 10);
    writeRules(rules1000File, 1000);
    writeRules(rules1000KeyedFile, 1000, true);
    writeManyKeys(rules100000File, 100000);
    writeRules(rules100000BothFile, 100000);
    // Files are named output0.ini, output1.ini and so on, in the order of ruleOutputCases(), so
    // launchRuleOutput's index selects the same case.
    for (const RuleOutputCase& ruleCase : ruleOutputCases()) {
        ruleOutputFiles.push_back(scratch + "/output" + std::to_string(ruleOutputFiles.size()) +
                                  ".ini");
        writeFile(ruleOutputFiles.back(), ruleCase.rules);
    }
}

Setup::~Setup() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

void Setup::discardLog() const {
    std::error_code ignored;
    std::filesystem::remove(logFile, ignored);
}

Launch Setup::launch(Chain chain, std::vector<std::string> serverArguments) const {
    // Only a first argument of exactly "blocks" is rewritten, so the same server arguments give
    // every chain the same volume while this chain's stream holds the key.
    if (chain == Chain::varimuxRules1000Keyed && !serverArguments.empty() &&
        serverArguments.front() == "blocks") {
        serverArguments.front() = "keyed";
    }
    std::vector<std::string> command = {programs.server};
    command.insert(command.end(), serverArguments.begin(), serverArguments.end());
    return launchCommand(chain, std::move(command));
}

Launch Setup::launchRuleOutput(std::size_t index) const {
    // at() throws for an index past the cases instead of launching with an unknown file.
    return {{programs.varimux, "/t", ruleOutputFiles.at(index), programs.server, "count"},
            emptyFolder};
}

Launch Setup::launchManyKeys() const {
    return {{programs.varimux, "/t", rules100000File, "/bin/true"}, emptyFolder};
}

Launch Setup::launchCommand(Chain chain, std::vector<std::string> command) const {
    // The argument order is varimux, its options, then the server command, and every Varimux chain
    // runs in the empty folder.
    const auto varimuxWith = [&](std::vector<std::string> options) {
        options.insert(options.begin(), programs.varimux);
        options.insert(options.end(), command.begin(), command.end());
        return Launch{options, emptyFolder};
    };
    switch (chain) {
        case Chain::direct:
            // An empty folder makes the child keep the benchmark's own working folder.
            return {command, {}};
        case Chain::socat:
            // 64 KiB transfers like Varimux's reads; no -u, so it relays both ways.
            return {{programs.socat, "-b", "65536", "STDIO", socatAddress(command)}, {}};
        case Chain::cRelay:
            command.insert(command.begin(), programs.cRelay);
            return {command, {}};
        case Chain::cRelayLog:
            command.insert(command.begin(), {programs.cRelay, "-l", logFile});
            return {command, {}};
        case Chain::varimux:
            return varimuxWith({});
        case Chain::varimuxLog:
            return varimuxWith({"/l", logFile});
        case Chain::varimuxLogSent:
            return varimuxWith({"/l", logFile, "--log-sent"});
        case Chain::varimuxRules10:
            return varimuxWith({"/t", rules10File});
        case Chain::varimuxRules1000:
            return varimuxWith({"/t", rules1000File});
        case Chain::varimuxRules1000Keyed:
            return varimuxWith({"/t", rules1000KeyedFile});
        case Chain::varimuxRules100000:
            return varimuxWith({"/t", rules100000BothFile});
    }
    // An unknown chain gives empty arguments.
    return {};
}

}  // namespace bench
