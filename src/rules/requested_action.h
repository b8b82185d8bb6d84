#pragma once

#include <string_view>

#include "rules/rule_written.h"

namespace varimux {

enum class ActionKind { none, readFile, stopServer, startServer, copyFile };

// What a translated text asks Varimux to do instead of sending it on.
struct RequestedAction {
    ActionKind kind = ActionKind::none;
    // The action's word as it stands in the text.
    std::string_view word;
    // Everything after the action's word: the file name of a read, blanks and all.
    std::string_view rest;
};

// The action a text asks for: a first token "<readfile>" or "<copy>", or the whole text
// "<stop>" or "<start>", each word in any letter case.
RequestedAction requestedAction(std::string_view text);

// The same, when a rule's replacement wrote every byte of the word; a word the peer
// wrote, wholly or in part, asks for nothing, however the rules carried it.
RequestedAction requestedAction(std::string_view text, const RuleWritten& written);

}  // namespace varimux
