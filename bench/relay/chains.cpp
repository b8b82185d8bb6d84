#include "chains.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

std::string newScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varimux-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    return pattern;
}

// Both directions get the rules, since each direction applies its own table.
void writeRules(const std::string& path, int count) {
    std::ofstream file(path);
    for (const char* section : {"[Client2Server]", "[Server2Client]"}) {
        file << section << '\n';
        for (int i = 0; i < count; ++i) {
            file << "zq" << i << "xk := y\n";
        }
    }
    if (!file) throw std::runtime_error("cannot write " + path);
}

// socat splits its EXEC address at blanks and treats , : ! as its own syntax.
std::string socatAddress(const std::vector<std::string>& command) {
    std::string address = "EXEC:";
    for (const std::string& word : command) {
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
        case Chain::varimux:
            return "varimux";
        case Chain::varimuxRules:
            return "varimux+1000 rules";
    }
    return "";
}

Setup::Setup(std::string server, std::string varimux, std::string socat)
    : server(std::move(server)), varimux(std::move(varimux)), socat(std::move(socat)) {
    scratch = newScratchFolder();
    emptyFolder = scratch + "/empty";
    std::filesystem::create_directory(emptyFolder);
    rulesFile = scratch + "/rules.ini";
    writeRules(rulesFile, ruleCount);
}

Setup::~Setup() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

Launch Setup::launch(Chain chain, const std::vector<std::string>& serverArguments) const {
    std::vector<std::string> command = {server};
    command.insert(command.end(), serverArguments.begin(), serverArguments.end());
    switch (chain) {
        case Chain::direct:
            return {command, {}};
        case Chain::socat:
            // 64 KiB transfers like Varimux's reads; no -u, so it relays both ways.
            return {{socat, "-b", "65536", "STDIO", socatAddress(command)}, {}};
        case Chain::varimux:
            command.insert(command.begin(), varimux);
            return {command, emptyFolder};
        case Chain::varimuxRules:
            command.insert(command.begin(), {varimux, "/t", rulesFile});
            return {command, emptyFolder};
    }
    return {};
}

}  // namespace bench
