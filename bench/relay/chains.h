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
    cRelay,     // the least a relay can do: the limit
    cRelayLog,  // the same, writing Varimux's log: the limit of a relay that logs
    varimux,
    varimuxLog,      // with /l
    varimuxLogSent,  // with /l and --log-sent: twice the entries
    varimuxRules10,
    varimuxRules1000,
    // 1,000 keys of which one occurs in about 1% of the lines (the server's "keyed" mode)
    varimuxRules1000Keyed,
    // 100,000 keys that never occur, too many for Hyperscan to compile in time: the automaton
    varimuxRules100000,
};
inline constexpr std::array<Chain, 11> allChains = {Chain::direct,
                                                    Chain::socat,
                                                    Chain::cRelay,
                                                    Chain::cRelayLog,
                                                    Chain::varimux,
                                                    Chain::varimuxLog,
                                                    Chain::varimuxLogSent,
                                                    Chain::varimuxRules10,
                                                    Chain::varimuxRules1000,
                                                    Chain::varimuxRules1000Keyed,
                                                    Chain::varimuxRules100000};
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
// translation file, the log of the chains that log, translation files whose random keys
// never match what the chains carry (10, 1,000 and 100,000 keys, the last once in one
// direction for the start and once in both for the streams), the 1,000 keys of which
// one occurs in the keyed stream, and the translation files of the rule output cases.
class Setup {
  public:
    explicit Setup(Programs programs);
    ~Setup();
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    // bench_server with these arguments behind the chain; the keyed chain's server writes
    // its keyed lines where the others write blocks.
    Launch launch(Chain chain, std::vector<std::string> serverArguments) const;
    // Any command behind the chain.
    Launch launchCommand(Chain chain, std::vector<std::string> command) const;
    // Varimux with the translation file of ruleOutputCases()[index], a counting server behind.
    Launch launchRuleOutput(std::size_t index) const;
    // Varimux with 100,000 keys that never occur, before a server that ends at once.
    Launch launchManyKeys() const;
    // A run's log is only written, never read; removing it keeps the scratch folder small.
    void discardLog() const;

  private:
    Programs programs;
    std::string scratch;
    std::string emptyFolder;
    std::string logFile;
    std::string rules10File;
    std::string rules1000File;
    std::string rules1000KeyedFile;
    std::string rules100000File;
    std::string rules100000BothFile;
    std::vector<std::string> ruleOutputFiles;
};

}  // namespace bench
