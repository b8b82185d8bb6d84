#pragma once

#include <string_view>

namespace varimux {

enum class ActionKind { none, readFile, stopServer, startServer, copyFile };

// What a translated text asks Varimux to do instead of sending it on.
struct RequestedAction {
    ActionKind kind = ActionKind::none;
    // Everything after the action's word: the file name of a read, blanks and all.
    std::string_view rest;
};

// The action a text asks for: a first token "<readfile>" or "<copy>", or the whole text
// "<stop>" or "<start>", each word in any letter case.
RequestedAction requestedAction(std::string_view text);

}  // namespace varimux
