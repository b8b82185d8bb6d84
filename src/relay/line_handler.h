#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "diag/debug_console.h"
#include "diag/debug_echo.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
#include "relay/relay_settings.h"

namespace varimux {

class LineObserver;
class Log;
class ServerRestart;
class TranslationTable;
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
};

Direction clientDirection(const TranslationRules& rules);
Direction serverDirection(const TranslationRules& rules);

// Handles the lines of one side: logs each as it arrived, translates it, carries out
// what the translation asks for and sends the result on. The client side also has the
// server actions; the server side has none.
class LineHandler : public LineSink {
  public:
    LineHandler(Direction direction, const RelaySettings& settings, bool stringTagsPresent,
                OutputWriter& outputs, DebugConsole& console, Log& log,
                ServerRestart* serverActions);

    // Set before the first line: from then on the handler tells the observer what it
    // would send and run instead of doing it.
    void setObserver(LineObserver* observer) { this->observer = observer; }

    std::size_t beginRead(std::string_view read) override;
    bool handleLine(std::string_view line, LineEnd end) override;
    void endOfBatch() override;

  private:
    // True when the log, the debug console or an observer shows this side's lines.
    bool linesWatched() const;
    bool insideRead(std::string_view line) const;
    // Sends a part of a line too long to hold whole, the line end after the last part.
    void streamPart(std::string_view part, LineEnd end);
    // What this thread has logged reaches the file before anything else logs.
    void writeLog();
    // True when the text was an action and has been carried out.
    bool runServerAction(const std::string& text);
    void sendLines(std::string_view text);
    void send(std::string_view line);

    Direction direction;
    const RelaySettings& settings;
    bool stringTagsPresent;
    OutputWriter& outputs;
    DebugConsole& console;
    Log& log;
    ServerRestart* serverActions;
    LineObserver* observer = nullptr;
    const bool forwardEndsWithLf;  // lines go on with "\n", as the cutter found them
    std::string workingText;
    std::string logBatch;
    bool insideCutLine = false;     // the last line ended at the length limit
    bool streamingLine = false;     // the last line was sent on in parts and goes on
    bool streamEndedAtNul = false;  // the streamed line reached a NUL: the rest is dropped
    // The read being cut, and whether some key of the rules or of the answers occurs in
    // it; a line inside it needs neither when its table's key does not.
    std::string_view currentRead;
    bool readHoldsRuleKey = true;
    bool readHoldsAnswerKey = true;
};

}  // namespace varimux
