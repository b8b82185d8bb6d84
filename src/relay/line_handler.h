#pragma once

#include <string>
#include <string_view>

#include "diag/debug_console.h"
#include "diag/debug_echo.h"
#include "diag/log_batch.h"
#include "relay/action_table.h"
#include "relay/line_fate.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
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
    // Only this side writes to its forward output, and nothing changes its lines: a line
    // may go on in part before it ends.
    bool forwardAlone;
};

Direction clientDirection(const TranslationRules& rules);
Direction serverDirection(const TranslationRules& rules);

// What one side's lines are decided by; serverActions: stop, start and copy are theirs.
LineRules lineRules(const Direction& direction, const RelaySettings& settings,
                    bool stringTagsPresent, bool serverActions);

// Carries out what becomes of the lines of one side: each line's fate is decided apart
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
    // A line still going out in parts gets its end, so nothing waits for it.
    ~LineHandler() override;

    std::size_t beginRead(std::string_view read) override;
    bool handleLine(std::string_view line, LineEnd end) override;
    void endOfBatch() override;
    std::optional<std::chrono::milliseconds> unfinishedLinePause() const override;
    void passUnfinished(std::string_view part) override;

  private:
    // True when the debug console shows this side's lines, as received or as sent.
    bool linesEchoed() const;
    // True when the log or the debug console shows this side's lines.
    bool linesWatched() const;
    // True when the whole lines of the read begun go on as they came: nothing can change
    // them, and nobody watches them one by one.
    bool readPassesUnchanged() const;
    // Sends a part of a line too long to hold whole, the line end after the last part.
    void streamPart(std::string_view part, LineEnd end);
    // The end of a line whose first part went on before it ended.
    void endPassedLine(std::string_view line, LineEnd end);
    void carryOut(const LineFate& fate);
    void logSent(Output to, const LineFate::Sent& sent);
    void logEntries(const LineFate& fate);
    // Sends the lines [first, end) of the fate.
    void sendLines(const LineFate& fate, std::size_t first, std::size_t end);
    void runAction(const RequestedAction& request);
    void send(Output to, std::string_view line, bool answer);
    // The log of what has been handled goes out before the lines it covers.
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
    bool insideCutLine = false;     // the last line ended at the length limit
    bool streamingLine = false;     // the last line was sent on in parts and goes on
    bool streamEndedAtNul = false;  // the streamed line reached a NUL: the rest is dropped
    std::size_t passedOfLine = 0;   // bytes of an unfinished line that went on
    ReadScan scan;                  // of the read being cut
};

}  // namespace varimux
