#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "relay/read_scan.h"
#include "rules/requested_action.h"
#include "rules/rule_application.h"

namespace varimux {

// What becomes of one received line: everything a relay does with it, as a value. Views
// point into the line, the rules or the decider that made it, and hold until its next
// decision.
struct LineFate {
    enum class Drop {
        none,
        emptied,  // the rules left no line to send; said only with LogSent
        tooLong,  // the translation would pass its bound
        // A rule stopped the server, and none has started since, so the lines for it
        // have nowhere to go; answers back still go.
        noServer,
    };
    struct LogEntry {
        char mark;
        std::string_view text;
    };
    struct Sent {
        bool answered;  // the answer to a line equal to an answer key, sent back
        std::string_view line;
    };

    std::string_view received;  // the line up to its first NUL, as logged
    // The received line first, then the drops that are told; with LogSent, also each line
    // as sent and the lines the rules emptied.
    std::vector<LogEntry> log;
    Drop drop = Drop::none;
    // A read asks for the file's lines to be decided next (decideFileText); a stop, start
    // or copy is this side's to run, with nothing sent.
    RequestedAction action;
    std::vector<Sent> sent;  // in order
};

// The log's entry for a drop, empty for one that goes unsaid.
std::string dropEntry(LineFate::Drop drop, std::size_t maxTextSize);

// What one side's lines are decided by.
struct LineRules {
    char logMark;
    const TranslationTable& rules;
    const TranslationTable& answers;  // a line equal to a key is answered back instead
    bool stringTagsPresent;
    bool serverActions;  // stop, start and copy are this side's to ask for
    std::size_t maxTextSize;
    // The log shows each line as sent, marked with sentMark, and each drop.
    bool logSent = false;
    char sentMark = '{';
};

// Decides lines without doing anything: no output, log, file or process is touched. Its
// buffers are reused line after line, so a line costs no allocation.
class LineDecider {
  public:
    // The listener, when there is one, is told of each rule applied.
    explicit LineDecider(LineRules rules, RuleListener* listener = nullptr);

    // keys: what a scan proved of the line; by default every key may occur. noServer: a
    // rule stopped the server and none has started since. alreadySent: the bytes at the
    // line's start that went on before it ended (a prompt that promptMayPass let through),
    // left out of the first line sent forward, which begins with them.
    const LineFate& decide(std::string_view line, KeyHints keys = {}, bool noServer = false,
                           std::size_t alreadySent = 0);
    // After a read that decide asked for: the file's kept lines take the text's place,
    // tags are filled in them, and they are sent. The text of a file is data: it asks for
    // no action.
    const LineFate& decideFileText(std::string fileText);

  private:
    void begin();
    void decideLine(std::string_view line, KeyHints keys);
    // After the last line is sent: the drop of those that had no server to go to.
    const LineFate& sendingDone();
    void dropped(LineFate::Drop drop);
    void sendLines(std::string_view text, bool answersMayMatch);
    void send(std::string_view line, bool answersMayMatch);

    LineRules rules;
    RuleListener* listener;
    const std::string tooLongEntry;
    const std::string noServerEntry;
    LineFate fate;
    bool noServer = false;
    bool forwardDropped = false;
    std::size_t alreadySent = 0;  // of the first line sent forward
    std::string text;
    RuleWritten written;
    // Kept from a decision that asked for a read, for the file's text.
    std::string_view tagSource;
    bool tagsAfterRead = false;
};

}  // namespace varimux
