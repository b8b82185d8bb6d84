#include "relay_client.h"

#include <chrono>

namespace stress {

namespace {

constexpr auto patience = std::chrono::seconds(60);
constexpr auto exitPatience = std::chrono::seconds(120);

std::vector<std::string> varimuxWords(const std::string& arguments) {
    std::vector<std::string> words = varimux::testing::splitWords(arguments);
    words.insert(words.begin(), VARIMUX_BINARY);
    return words;
}

}  // namespace

RelayClient::RelayClient(const std::string& arguments, const std::filesystem::path& folder)
    : client(varimuxWords(arguments), folder) {}

std::optional<std::string> RelayClient::readLine() {
    return client.readLine(patience);
}

int RelayClient::finish() {
    return client.finish(exitPatience);
}

}  // namespace stress
