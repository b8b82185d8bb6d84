#pragma once

#include <string>
#include <string_view>

#include "diag/debug_console.h"
#include "diag/debug_echo.h"
#include "diag/log_batch.h"
#include "relay/action_table.h"
#include "relay/line_fate.h"
#include "relay/line_reader.h"
#include "relay/line_route.h"
#include "relay/outputs.h"
#include "relay/prompt_pass.h"
#include "relay/read_scan.h"
#include "relay/relay_settings.h"

namespace varimux {

class Log;
struct TranslationRules;

// What tells one direction of the relay from the other.
struct Direction {
    char logMark;
    DebugEcho echoedBy;  // the debug setting that echoes each received line
    Colour echoColour;
    const TranslationTable& rules;
    const TranslationTable& answers;  // a line equal to a key is answered back instead
    Output forward;                   // where translated lines go
    Output back;                      // where answers go
    // An unfinished line (a prompt) may go on in part before it ends, when promptMayPass.
    bool promptsPass;
};

Direction clientDirection(const TranslationRules& rules);
Direction serverDirection(const TranslationRules& rules);

// What one side's lines are decided by; serverActions: stop, start and copy are theirs.
LineRules lineRules(const Direction& direction, const RelaySettings& settings,
                    bool stringTagsPresent, bool serverActions);

// Carries out what becomes of the lines of one side. Each line takes the route routeOf
// gives it: whole lines nothing can change and nobody watches go on as they came, a run
// of them at a time (nextStep); a line too long for the rules, or one begun before it
// ended, goes on in parts as it comes; every other line's fate is decided apart
// (LineDecider), and this logs it, echoes it, runs its action and sends its lines. The
// client side also has the server actions; the server side has none.
class LineHandler : public LineSink {
  public:
    LineHandler(Direction direction, const RelaySettings& settings, bool stringTagsPresent,
                OutputWriter& outputs, DebugConsole& console, Log& log,
                ServerControl* serverActions);
    // The actions hold on to the handler where it stands.
    LineHandler(const LineHandler&) = delete;
    LineHandler& operator=(const LineHandler&) = delete;

    ReadStep nextStep(std::string_view read, std::size_t at) override;
    bool handleLine(std::string_view line, LineEnd end) override;
    void endOfBatch() override;
    std::optional<std::chrono::milliseconds> unfinishedLinePause() const override;

  private:
    // True when the debug console shows this side's lines, as received or as sent.
    bool linesEchoed() const;
    // True when each line must be carried out alone, even one nothing changes.
    bool linesOneByOne() const;
    // Why no server takes this side's lines now; none when one does, or on the server's side.
    LineFate::Drop serverInputDrop() const;
    // Whole lines that go on as they came, logged in one go.
    void passAsIs(std::string_view lines);
    LineFacts factsOf(std::string_view line, LineEnd end, const KeyHints& keys) const;
    // Sends the part of a line that has not gone on yet; the line end once it has ended.
    void streamLine(std::string_view line, LineEnd end);
    // The log of a line that goes on in parts, once its first part is known.
    void logStreamedLine(std::string_view line, LineEnd end);
    // A line cut at a NUL, on the debug console beside the line.
    void showNulCut(const std::string& entry);
    void carryOut(const LineFate& fate);
    void runAction(const RequestedAction& request);
    void logEntries(const LineFate& fate);
    // The lines of fate.sent from first up to end.
    void sendLines(const LineFate& fate, std::size_t first, std::size_t end);
    void logSent(Output to, const LineFate::Sent& sent);
    // The line, logged as sent when LogSent asks for it.
    void send(Output to, const LineFate::Sent& sent);
    // A part of the line of this side that goes on as it comes (OutputWriter::writePartTo).
    void writePart(std::string_view part, bool lineEnds);
    // The log entries of the lines handled so far are handed over, the lines go out, and
    // the entries are written after them.
    void flush();
    void writeLog();

    Direction direction;
    const RelaySettings& settings;
    OutputWriter& outputs;
    DebugConsole& console;
    Log& log;
    // The server's stop and start, for the client side's actions.
    ServerControl* serverActions;
    ActionContext actionContext;
    const LineRules rules;
    LineDecider decider;
    const bool forwardEndsWithLf;  // lines go on with "\n", as the cutter found them
    LogBatch logBatch;
    ReadScan scan;  // of the read being cut
    // A prompt went on, and the line being decided is the rest of its line.
    bool promptOpen = false;
};

}  // namespace varimux
