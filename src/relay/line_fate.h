#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "relay/action_table.h"
#include "relay/read_scan.h"
#include "rules/rule_application.h"

namespace varimux {

// What becomes of one received line: everything a relay does with it, as a value. Views
// point into the line, the rules or the decider that made it, and hold until its next
// decision.
struct LineFate {
    enum class Drop {
        none,
        emptied,  // the rules left no line to send; nothing is said
        tooLong,  // the translation would pass its bound
        // Known only when carried out: a rule stopped the server, and none has started
        // since, so the lines for it have nowhere to go.
        noServer,
        // Also known only then: the run is ending, and the server's input is closed.
        inputClosed,
        noMemory,  // the system gave too little memory to build the translation
    };
    struct LogEntry {
        char mark;
        std::string_view text;
    };
    struct Sent {
        bool answered;  // the answer to a line equal to an answer key, sent back
        std::string_view line;
    };

    std::string_view received;     // the line up to its first NUL, as logged
    std::size_t droppedAtNul = 0;  // the bytes from its first NUL on, which go nowhere
    std::vector<LogEntry> log;     // the received line first
    Drop drop = Drop::none;
    std::vector<Sent> sent;  // in order
    // The bytes of the line that went on before it ended (a prompt) begin its first line
    // sent forward, which leaves them out. False when the translation does not begin with
    // them: that line then goes whole, on a line of its own.
    bool promptKept = true;
    // A line of the rules' text that asks for an action runs it in that line's place:
    // after the first afterSent lines of sent have gone, before the others. A read's file
    // is decided next (decideFileText) and its lines are sent there.
    struct Action {
        std::size_t afterSent;
        RequestedAction request;
    };
    std::vector<Action> actions;  // in order
};

// The fate's steps in their order: sendLines(first, end) for each run of fate.sent between
// its actions, and runAction(request) for each action in its place.
template <class SendLines, class RunAction>
void forEachStep(const LineFate& fate, SendLines&& sendLines, RunAction&& runAction) {
    std::size_t sent = 0;
    for (const LineFate::Action& action : fate.actions) {
        sendLines(sent, action.afterSent);
        sent = action.afterSent;
        runAction(action.request);
    }
    sendLines(sent, fate.sent.size());
}

// The log's entry for a drop, empty for one that goes unsaid.
std::string dropEntry(LineFate::Drop drop, std::size_t maxTextSize);
// The log's entry for a line whose text ended at a NUL: how many bytes were dropped there.
std::string nulCutEntry(std::size_t dropped);

// What one side's lines are decided by.
struct LineRules {
    char logMark;
    const TranslationTable& rules;
    const TranslationTable& answers;  // a line equal to a key is answered back instead
    bool stringTagsPresent;
    // The client's lines: every action of the table is theirs to ask for, not only those
    // the server's lines may ask for too.
    bool serverActions;
    std::size_t maxTextSize;
};

// Decides lines without doing anything: no output, log, file or process is touched. Its
// buffers are reused line after line, so a line costs no allocation.
class LineDecider {
  public:
    // The listener, when there is one, is told of each rule applied.
    explicit LineDecider(LineRules rules, RuleListener* listener = nullptr);

    // keys: what a scan proved of the line; by default every key may occur. alreadySent:
    // the bytes at the line's start that went on before it ended (a prompt that
    // promptMayPass let through), left out of the first line sent forward when it begins
    // with them (promptKept). A line whose translation the memory cannot hold is dropped with the
    // reason; no exception leaves the decider.
    const LineFate& decide(std::string_view line, KeyHints keys = {}, std::size_t alreadySent = 0);
    // After a read that the last decision asked for: the file's kept lines take the read's
    // line, tags are filled in them, and they are sent. The text of a file is data: it asks
    // for no action. The last decision's fate holds meanwhile, for its later steps.
    const LineFate& decideFileText(std::string fileText);

  private:
    const LineFate& decideLine(std::string_view line, KeyHints keys);
    const LineFate& translate(std::string_view received);
    void keepNamesBeforeTags();
    void takeLines();
    const LineFate& dropped(LineFate& into, LineFate::Drop drop);
    void sendLines(LineFate& into, std::string_view text);
    void send(LineFate& into, std::string_view line, bool answersMayMatch);

    LineRules rules;
    RuleListener* listener;
    const std::string tooLongEntry;
    const std::string noMemoryEntry;
    std::string nulEntry;  // of the last line cut at a NUL
    LineFate fate;
    std::size_t alreadySent = 0;  // of the first line sent forward
    std::string text;
    RuleWritten written;
    // The arguments of the lines whose actions take them as the rules wrote them, before
    // the tags were filled in, by line number.
    std::vector<std::pair<std::size_t, std::string>> namesBeforeTags;
    // Kept from a decision that asked for a read, for the file's text.
    std::string_view tagSource;
    bool tagsAfterRead = false;
    LineFate fileFate;
    std::string fileText;
};

}  // namespace varimux
