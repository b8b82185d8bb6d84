#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// What stands between the benchmark and the server.
enum class Chain {
    direct,
    socat,
    cRelay,  // the least a relay can do: the limit
    varimux,
    varimuxLog,  // with /l
    varimuxRules10,
    varimuxRules1000,
};
inline constexpr std::array<Chain, 7> allChains = {
    Chain::direct,     Chain::socat,          Chain::cRelay,          Chain::varimux,
    Chain::varimuxLog, Chain::varimuxRules10, Chain::varimuxRules1000};
std::string_view chainName(Chain chain);

struct Launch {
    std::vector<std::string> arguments;
    std::string folder;  // empty: the benchmark's own
};

struct Programs {
    std::string server;
    std::string varimux;
    std::string socat;
    std::string cRelay;
};

// The programs and a scratch folder holding an empty folder, so Varimux finds no
// translation file, the log of the /l chain, two translation files whose random keys
// never match what the chains carry, and the translation files of the rule output cases.
class Setup {
  public:
    explicit Setup(Programs programs);
    ~Setup();
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // bench_server with these arguments behind the chain.
    Launch launch(Chain chain, const std::vector<std::string>& serverArguments) const;
    // Any command behind the chain.
    Launch launchCommand(Chain chain, std::vector<std::string> command) const;
    // Varimux with the translation file of ruleOutputCases()[index], a counting server behind.
    Launch launchRuleOutput(std::size_t index) const;
    // A run's log is only written, never read; removing it keeps the scratch folder small.
    void discardLog() const;

  private:
    Programs programs;
    std::string scratch;
    std::string emptyFolder;
    std::string logFile;
    std::string rules10File;
    std::string rules1000File;
    std::vector<std::string> ruleOutputFiles;
};

}  // namespace bench
