#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// What stands between the benchmark and the server.
enum class Chain { direct, socat, varimux, varimuxRules };
inline constexpr std::array<Chain, 4> allChains = {Chain::direct, Chain::socat, Chain::varimux,
                                                   Chain::varimuxRules};
std::string_view chainName(Chain chain);

struct Launch {
    std::vector<std::string> arguments;
    std::string folder;  // empty: the benchmark's own
};

// The programs and a scratch folder holding an empty folder, so Varimux finds no
// translation file, and a translation file whose rules never match.
class Setup {
  public:
    static constexpr int ruleCount = 1000;

    Setup(std::string server, std::string varimux, std::string socat);
    ~Setup();
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    Launch launch(Chain chain, const std::vector<std::string>& serverArguments) const;

  private:
    std::string server;
    std::string varimux;
    std::string socat;
    std::string scratch;
    std::string emptyFolder;
    std::string rulesFile;
};

}  // namespace bench
