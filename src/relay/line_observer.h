#pragma once

#include <string_view>

#include "relay/outputs.h"
#include "rules/requested_action.h"
#include "rules/rule_application.h"

namespace varimux {

// Told what a line handler does with each line, as it decides it, so a rule author can
// see what the rules do. A handler with an observer sends nothing and runs no server
// action: it tells them here instead. Files named by a read are still read.
class LineObserver : public RuleListener {
  public:
    // A read of the named file, whose lines are then sent one by one.
    virtual void fileRead(std::string_view name) = 0;
    // A stop, start or copy, with the text that asked for it.
    virtual void serverAction(ActionKind kind, std::string_view text) = 0;
    // answered: the line is the answer to one equal to an answer key, sent back.
    virtual void lineSent(Output to, bool answered, std::string_view line) = 0;

  protected:
    ~LineObserver() = default;
};

}  // namespace varimux
