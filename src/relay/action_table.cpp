/*
 * Holds the fixed table of rule actions and looks lines up in it. actionWord finds a word in a
 * line, and fromTable matches it against the table ignoring case, checks whether the line's side
 * and form allow it, and returns the action with its word and arguments. The table's order also
 * gives actionWords.
 */
#include "relay/action_table.h"

#include <array>

#include "relay/rule_actions.h"
#include "rules/action_word.h"
#include "rules/text_utils.h"

namespace varimux {

namespace {

// Source for the actions that read no file: always empty.
std::string noSource(std::string_view) {
    return {};
}

const std::array<RuleAction, 4> actions = {{
    {.word = "<readfile>",
     .form = ActionForm::wordThenArguments,
     .serverLinesToo = true,
     .argumentsBeforeTags = true,
     .run = readFileAction,
     .describe = [](std::string_view name) { return "send the file " + trim(name); },
     .runsInDryRun = true,
     .source = [](std::string_view name) { return trim(name); },
     .doesWithSource = "reads with"},
    {.word = "<stop>",
     .form = ActionForm::wordAlone,
     .serverLinesToo = false,
     .argumentsBeforeTags = false,
     .run = stopServerAction,
     .describe = [](std::string_view) { return std::string("stop the server"); },
     .runsInDryRun = false,
     .source = noSource,
     .doesWithSource = {}},
    {.word = "<start>",
     .form = ActionForm::wordAlone,
     .serverLinesToo = false,
     .argumentsBeforeTags = false,
     .run = startServerAction,
     .describe = [](std::string_view) { return std::string("start the server"); },
     .runsInDryRun = false,
     .source = noSource,
     .doesWithSource = {}},
    // The copy's destination comes first, its source second.
    {.word = "<copy>",
     .form = ActionForm::wordThenArguments,
     .serverLinesToo = false,
     .argumentsBeforeTags = false,
     .run = copyFileAction,
     .describe =
         [](std::string_view names) {
             // For arguments "a.txt b.txt" this gives "copy b.txt to a.txt".
             return "copy " + getToken(names, 2) + " to " + getToken(names, 1);
         },
     .runsInDryRun = false,
     .source = [](std::string_view names) { return getToken(names, 2); },
     .doesWithSource = "copies with"},
}};

RequestedAction fromTable(const ActionWord& found, bool clientLine) {
    if (!found.found()) return {};
    for (const RuleAction& action : actions) {
        if (!equalsIgnoringCase(found.word, action.word)) continue;
        // The first entry whose word matches decides: a server line asking for a client-only
        // action gets an empty result rather than a later entry. Of the four entries, only
        // <readfile> allows server lines.
        if (!clientLine && !action.serverLinesToo) return {};
        // <stop> and <start> count only when the word is the whole line.
        if (action.form == ActionForm::wordAlone && !found.wholeLine) return {};
        return {&action, found.word, found.arguments};
    }
    return {};
}

}  // namespace

std::span<const RuleAction> ruleActions() {
    return actions;
}

std::span<const std::string_view> actionWords() {
    // Built once, on the first call, in the table's order.
    static const std::array<std::string_view, actions.size()> words = [] {
        std::array<std::string_view, actions.size()> taken;
        for (std::size_t i = 0; i < actions.size(); ++i)
            taken[i] = actions[i].word;
        return taken;
    }();
    return words;
}

// The two overloads differ only in how actionWord finds the word; the table's rules are the same
// for both.
RequestedAction requestedAction(std::string_view line, bool clientLine) {
    return fromTable(actionWord(line), clientLine);
}

RequestedAction requestedAction(std::string_view line, std::size_t at, const RuleWritten& written,
                                bool clientLine) {
    return fromTable(actionWord(line, at, written), clientLine);
}

}  // namespace varimux
