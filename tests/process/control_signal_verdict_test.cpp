/*
 * Checks judgeControlEvent. From a control event, whether Ctrl events are passed on, the end
 * request already taken up (if any), the current time and a short window, it decides whether to
 * pass the event, end the run, take it as a repeat, end at once, suspend or resume. Times in each
 * row count from a fixed start, so only the gap since the first request matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "process/control_signal_handler.h"

namespace varimux {
namespace {

using platform::ControlType;
using std::chrono::milliseconds;

// A second request from the same sender and of the same type within this window counts as the same
// request; the 300 ms row lies past it.
constexpr milliseconds moment{50};
// This is the clock's epoch; only offsets from it are used.
const std::chrono::steady_clock::time_point start{};

struct VerdictCase {
    std::string name;
    platform::ControlEvent event;
    bool passCtrl;
    std::optional<EndRequest> first;
    milliseconds after;  // since the first request was taken up
    SignalVerdict verdict;
};

void PrintTo(const VerdictCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlEventVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ControlEventVerdict, FollowsTheTable) {
    const VerdictCase& row = GetParam();
    // The current time is start plus the row's gap, so the first request is always taken up at
    // start.
    EXPECT_EQ(judgeControlEvent(row.event, row.passCtrl, row.first, start + row.after, moment),
              row.verdict);
}

std::string caseName(const ::testing::TestParamInfo<VerdictCase>& info) {
    return info.param.name;
}

// This is a shutdown request from sender 7, taken up at start, and it is the earlier request in
// every row that has one.
const EndRequest termFrom7{ControlType::shutdown, 7, start};

INSTANTIATE_TEST_SUITE_P(
    Table, ControlEventVerdict,
    ::testing::Values(
        VerdictCase{"CtrlCPassed", {ControlType::ctrlC, 0}, true, {}, {}, SignalVerdict::pass},
        VerdictCase{"CtrlCPassedEvenWhileEnding",
                    {ControlType::ctrlBreak, 0},
                    true,
                    termFrom7,
                    milliseconds(1),
                    SignalVerdict::pass},
        VerdictCase{
            "CtrlCNotPassedEnds", {ControlType::ctrlC, 0}, false, {}, {}, SignalVerdict::endRun},
        VerdictCase{"TermEnds", {ControlType::shutdown, 7}, true, {}, {}, SignalVerdict::endRun},
        // timeout signals Varimux, then its process group: one request.
        VerdictCase{"SameSenderAtOnceIsOneRequest",
                    {ControlType::shutdown, 7},
                    true,
                    termFrom7,
                    milliseconds(1),
                    SignalVerdict::repeat},
        VerdictCase{"SameSenderAfterAMomentEndsAtOnce",
                    {ControlType::shutdown, 7},
                    true,
                    termFrom7,
                    milliseconds(300),
                    SignalVerdict::endAtOnce},
        VerdictCase{"AnotherSenderEndsAtOnce",
                    {ControlType::shutdown, 8},
                    true,
                    termFrom7,
                    milliseconds(1),
                    SignalVerdict::endAtOnce},
        VerdictCase{"AnotherSignalEndsAtOnce",
                    {ControlType::close, 7},
                    true,
                    termFrom7,
                    milliseconds(1),
                    SignalVerdict::endAtOnce},
        VerdictCase{
            "SuspendStops", {ControlType::suspend, 0}, true, {}, {}, SignalVerdict::suspend},
        VerdictCase{"ResumeContinues",
                    {ControlType::resume, 0},
                    false,
                    termFrom7,
                    milliseconds(1),
                    SignalVerdict::resume}),
    caseName);

}  // namespace
}  // namespace varimux
