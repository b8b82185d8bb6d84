#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "relay_client.h"
#include "stress_data.h"
#include "stress_server.h"
#include "varimux_session.h"

namespace stress {
namespace {

namespace fs = std::filesystem;

struct UnwritableLog {
    const char* name;
    const char* path;  // relative to the scratch folder
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const UnwritableLog& value, std::ostream* out) {
    *out << value.name;
}

class LogFaults : public testing::TestWithParam<UnwritableLog> {};

TEST_P(LogFaults, TheRelayGoesOnWithoutItsLog) {
    constexpr long count = 1000;
    e2e::ScratchFolder folder;
    folder.write("plain.txt", "a file, not a folder\n");
    fs::create_directory(folder.path() / "locked");
    fs::permissions(folder.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (std::string(GetParam().name) == "ReadOnlyFolder" &&
        ::access((folder.path() / "locked").c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user may write into a read-only folder";
    }
    RelayClient varimux(
        "/l " + std::string(GetParam().path) + " " + stressServerCommand(folder.path()),
        folder.path());
    ASSERT_NE(readyPid(varimux.readLine()), 0);
    std::string burst;
    for (long i = 0; i < count; ++i)
        burst += "n " + std::to_string(i) + "\n";
    ASSERT_TRUE(varimux.send(burst + "quit-after:0\n"));
    Report report = parseReport(varimux.readLine().value_or(""));
    EXPECT_EQ(report.sequenced, count);
    EXPECT_TRUE(report.intact);
    // A run without the log it was asked to keep is no success, as one whose log lost
    // entries is not (it once ended 0).
    EXPECT_EQ(varimux.finish(), 1);
    fs::permissions(folder.path() / "locked", fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Stress, LogFaults,
                         testing::Values(UnwritableLog{"FullDisk", "/dev/full"},
                                         UnwritableLog{"ReadOnlyFolder", "locked/run.log"},
                                         UnwritableLog{"UnderAFile", "plain.txt/run.log"},
                                         UnwritableLog{"AFolder", "locked"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stress
