/*
 * Turns the program's argument words into settings and an ArgumentScan. A Scanner walks the words
 * once, sorting each into server or mode operands, a long option, a cluster of letters or the
 * slash spelling, and stops early on a usage error, help or version. Values go through each
 * setting's read, and every given option is recorded in settings.given with its spelling and any
 * doubt. After the walk it checks how --list and --follow pair with the mode and, for a run,
 * builds the command line text from the server's words.
 */
#include "driver/arguments.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "driver/settings_table.h"

namespace varimux {

namespace {

// Long options that ask for something other than a run.
constexpr std::pair<std::string_view, ArgumentsRequest> modes[] = {
    {"help", ArgumentsRequest::help},   {"version", ArgumentsRequest::version},
    {"check", ArgumentsRequest::check}, {"translate", ArgumentsRequest::translate},
    {"show", ArgumentsRequest::show},
};

// One scan's state; used once per call and then dropped.
class Scanner {
  public:
    Scanner(const std::vector<std::string>& arguments, RunSettings& settings)
        : arguments(arguments), settings(settings) {}

    ArgumentScan scan() {
        while (next < arguments.size() && !done()) {
            const std::string& word = arguments[next++];
            // next has already moved past "--", so only the words after it become operands.
            if (word == "--") {
                operands(next);
            } else if (word.size() > 2 && word.starts_with("--")) {
                longOption(std::string_view(word).substr(2));
            } else if (word.size() > 1 && word[0] == '-') {
                // A lone "-" is one byte and falls through to be an operand.
                letters(word);
            } else if (word.size() == 2 && word[0] == '/' && settingWithLetter(word[1])) {
                // The old spelling: exactly the slash and the letter, its value the next
                // word whatever it looks like. "/tmp/x" stays a program's path.
                const Setting& setting = *settingWithLetter(word[1]);
                give(setting, word, setting.valueName.empty() ? std::nullopt : nextWord(word));
            } else if (result.request == ArgumentsRequest::run) {
                // next - 1 takes the current word too, since it is the first of the server's.
                operands(next - 1);
            } else {
                // For a mode the word is one operand and the scan goes on, so options may follow
                // it.
                result.operands.push_back(word);
            }
        }
        if (result.listRules && (result.request == ArgumentsRequest::run ||
                                 result.request == ArgumentsRequest::translate)) {
            usageError("--list goes with --check.");
        }
        // An earlier usage error is left as it stands, so the first problem found is the one
        // reported.
        if (result.followLog && result.request != ArgumentsRequest::show &&
            result.request != ArgumentsRequest::usageError) {
            usageError("--follow goes with --show.");
        }
        if (result.request == ArgumentsRequest::run && !settings.commandWords.empty()) {
            settings.commandLine = ServerCommand::fromWords(settings.commandWords).text();
            // The built text is recorded as given, spelt "the command line", so it shows beside
            // the options.
            settings.given.push_back(
                {&commandLineSetting(), "the command line", settings.commandLine, {}, false});
        }
        return std::move(result);
    }

  private:
    // endOfOptions ends the scan once the rest of the words have been taken as operands.
    bool done() const {
        return result.request == ArgumentsRequest::usageError ||
               result.request == ArgumentsRequest::help ||
               result.request == ArgumentsRequest::version || endOfOptions;
    }

    // The words from first on are the server's, or a mode's operands.
    void operands(std::size_t first) {
        endOfOptions = true;
        auto from = arguments.begin() + static_cast<std::ptrdiff_t>(first);
        if (result.request == ArgumentsRequest::run) {
            settings.commandWords.assign(from, arguments.end());
        } else {
            result.operands.insert(result.operands.end(), from, arguments.end());
        }
    }

    // "--rules=file" gives the name "rules" and the glued value "file"; "--rules" takes the next
    // word instead.
    void longOption(std::string_view option) {
        const std::size_t equals = option.find('=');
        const std::string_view name = option.substr(0, equals);
        const std::string spelling = "--" + std::string(name);
        std::optional<std::string> glued;
        if (equals != std::string_view::npos) glued = std::string(option.substr(equals + 1));
        const Setting* setting = settingWithLongName(name);
        const auto mode = std::find_if(std::begin(modes), std::end(modes),
                                       [&](const auto& m) { return m.first == name; });
        const bool isMode = mode != std::end(modes);
        const bool isList = name == "list";
        const bool isFollow = name == "follow";
        if (!setting && !isMode && !isList && !isFollow) return unknown(spelling);
        // setting is dereferenced only when the name is none of the mode, list or follow names,
        // and the check above has proved it non-null then.
        if (glued && (isMode || isList || isFollow || setting->valueName.empty()))
            return usageError("the option " + spelling + " takes no value.");
        if (isMode) return ask(mode->second, spelling);
        if (isList || isFollow) {
            (isList ? result.listRules : result.followLog) = true;
            return;
        }
        if (setting->valueName.empty()) return give(*setting, spelling, std::nullopt);
        give(*setting, spelling, glued ? glued : nextWord(spelling));
    }

    // "-c", "-t file", "-tfile", and switches together: "-cd3" is "-c -d 3".
    void letters(const std::string& word) {
        // done stops the cluster, for example after an earlier letter was unknown or asked for
        // help.
        for (std::size_t at = 1; at < word.size() && !done(); ++at) {
            const std::string spelling = std::string("-") + word[at];
            if (word[at] == 'h') return ask(ArgumentsRequest::help, spelling);
            if (word[at] == 'f') {
                result.followLog = true;
                continue;
            }
            const Setting* setting = settingWithLetter(word[at]);
            if (!setting) return unknown(spelling);
            if (setting->valueName.empty()) {
                give(*setting, spelling, std::nullopt);
            } else {
                // "-tfile" takes "file" as the value and ends the word; "-t" alone takes the next
                // word.
                give(
                    *setting, spelling,
                    at + 1 < word.size() ? std::optional(word.substr(at + 1)) : nextWord(spelling));
                return;
            }
        }
    }

    std::optional<std::string> nextWord(const std::string& spelling) {
        // The next word is taken whatever it looks like, so "-t -c" gives "-c" as the value of -t.
        if (next < arguments.size()) return arguments[next++];
        usageError("the option " + spelling + " needs a value.");
        return std::nullopt;
    }

    // A switch reads as the value its key would write; a missing value was told already.
    void give(const Setting& setting, const std::string& spelling,
              std::optional<std::string> value) {
        // After a failed nextWord the usage error makes done true, so nothing is read or recorded.
        if (done()) return;
        // A switch has no value, so its setting reads switchValue, the text its key would write.
        std::string doubt =
            setting.read(settings, value.value_or(std::string(setting.switchValue)));
        settings.given.push_back({&setting, spelling, value.value_or(""), std::move(doubt), false});
    }

    // Help and the version end the scan; a check, a translation or a page lets it go on.
    void ask(ArgumentsRequest asked, const std::string& spelling) {
        const bool goesOn = asked == ArgumentsRequest::check ||
                            asked == ArgumentsRequest::translate || asked == ArgumentsRequest::show;
        // Asking for the same mode twice is allowed; "--check --show" is a usage error. Help and
        // version skip this test and replace any earlier mode.
        if (goesOn && result.request != ArgumentsRequest::run && result.request != asked)
            return usageError(askedFor + " and " + spelling + " cannot be given together.");
        result.request = asked;
        askedFor = spelling;
    }

    void unknown(const std::string& spelling) { usageError("unknown option " + spelling + "."); }

    void usageError(std::string problem) {
        result.request = ArgumentsRequest::usageError;
        result.problem = std::move(problem);
    }

    const std::vector<std::string>& arguments;
    RunSettings& settings;
    // The scan starts at 1, so the word at 0 is never read as an option.
    std::size_t next = 1;
    bool endOfOptions = false;
    ArgumentScan result;
    std::string askedFor;  // the mode asked for, as it was spelt
};

}  // namespace

ArgumentScan scanArguments(const std::vector<std::string>& arguments, RunSettings& settings) {
    return Scanner(arguments, settings).scan();
}

}  // namespace varimux
