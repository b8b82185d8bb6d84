#pragma once

#include <string>
#include <vector>

#include "driver/run_settings.h"

namespace varimux {

// What the arguments ask of the program.
enum class ArgumentsRequest { run, help, version, check, translate, show, usageError };

struct ArgumentScan {
    ArgumentsRequest request = ArgumentsRequest::run;
    std::string problem;  // a usage error's sentence
    // For --check, --translate and --show: the words that are no options, in order.
    std::vector<std::string> operands;
    // --list: the check lists every rule.
    bool listRules = false;
    // --follow (-f): the page goes on with what is added to the log.
    bool followLog = false;
};

// Reads Varimux's options as getopt does: "-t file", "-tfile", "--rules file" and
// "--rules=file" alike, switches together ("-cd3"), and the old "/t file". For a run,
// "--" or the first word that is no option starts the server's command line, and every
// word after it is the server's. --check, --translate and --show act wherever they stand
// among the options, which go on after their operands. A word that begins with a dash and is no
// option is a usage error; --help and --version end the scan where they stand.
ArgumentScan scanArguments(const std::vector<std::string>& arguments, RunSettings& settings);

}  // namespace varimux
