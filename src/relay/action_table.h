#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_written.h"

namespace varimux {

// The server's stop and start, as the client side's actions ask for them.
class ServerControl {
  public:
    enum class StartOutcome { started, notStopped, failed };

    virtual bool prepareStop() = 0;
    virtual bool stopServerAction() = 0;
    virtual StartOutcome startServerAction() = 0;
    virtual bool serverStoppedByRule() const = 0;
    // A line for the server can still be written to it: its input is open (a stop or the
    // run's end closes it).
    virtual bool serverInputOpen() const = 0;

  protected:
    ~ServerControl() = default;
};

// What an action works with.
struct ActionContext {
    std::size_t maxTextSize;  // the most a file read may give
    ServerControl* server;    // none on the server's side, or in a dry run
    // Sends what was decided before the action, so it reaches the server first.
    std::function<void()> sendEarlierLines;
};

// What an action did.
struct ActionDone {
    // Said in the log in any case, in order: what was tried, and what failed and why.
    std::vector<std::string> events;
    // What came of it, for a log that shows what was done; empty when it says nothing.
    std::string_view outcome;
    // Lines that take the action's place, each with an LF: data that asks for nothing.
    std::string text;
};

enum class ActionForm {
    wordThenArguments,  // the line's first token; its arguments are the rest of the line
    wordAlone,          // the whole line, nothing around the word
};

// One action a rule's text can ask for. A new action is a row of ruleActions() and the
// function that does it.
struct RuleAction {
    std::string_view word;  // in any letter case
    ActionForm form;
    bool serverLinesToo;  // the server's lines may ask for it, not only the client's
    // Its arguments are taken as the rules wrote them, before the string tags are filled
    // in: a tag in them stays the tag's own text.
    bool argumentsBeforeTags;
    ActionDone (*run)(std::string_view arguments, ActionContext& context);
    // What it is asked to do, for the log that shows what was done.
    std::string (*describe)(std::string_view arguments);
    // --translate runs it, as it only reads; otherwise it is shown as not run.
    bool runsInDryRun;
    // For --check: the file it reads, which must be there (none: empty), and how a
    // warning says what the rule does with it.
    std::string (*source)(std::string_view arguments);
    std::string_view doesWithSource;
};

// Every action, each word once.
std::span<const RuleAction> ruleActions();
// The words of ruleActions, for the loader that tells a rule's slips.
std::span<const std::string_view> actionWords();

// The action one line asks for, with the word as it stands and its arguments.
struct RequestedAction {
    const RuleAction* action = nullptr;  // none: the line is a line to send
    std::string_view word;
    std::string_view arguments;

    explicit operator bool() const { return action != nullptr; }
};

// The action a line of a rule's text asks for: its word as the table knows it, in the
// row's form, on a side the row works on. The line holds no LF.
RequestedAction requestedAction(std::string_view line, bool clientLine);
// The same for a line of a translated text, at `at` in the text that written marks: only
// a word that one replacement wrote whole asks for anything.
RequestedAction requestedAction(std::string_view line, std::size_t at, const RuleWritten& written,
                                bool clientLine);

}  // namespace varimux
