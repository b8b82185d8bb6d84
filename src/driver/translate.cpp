#include "driver/translate.h"

#include <future>

#include "diag/tell_user.h"
#include "driver/rules_file.h"
#include "driver/run_settings.h"
#include "driver/settings_table.h"
#include "platform/io.h"
#include "relay/line_fate.h"
#include "relay/line_handler.h"
#include "relay/line_reader.h"
#include "relay/rule_actions.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUsageError = 2;
constexpr const char* translateUsage = "Usage: varimux --translate client|server [file]\n";

// Decides each line as a run would and puts its fate under it, writing the report of a
// whole read at once. Texts are shown as the translation file writes them, so a line end
// inside an answer or a replacement stays visible. Actions on the server are not run;
// files named by a read are read.
class TranslationReport final : public LineSink, private RuleListener {
  public:
    TranslationReport(std::string side, const Direction& direction, const LineRules& rules)
        : side(std::move(side)),
          direction(direction),
          decider(rules, this),
          maxTextSize(rules.maxTextSize) {}

    bool handleLine(std::string_view line, LineEnd) override {
        report.append(side).append(": ").append(escaped(line)).append("\n");
        const LineFate& fate = decider.decide(line);
        show(fate);
        return !outputGone;
    }

    void endOfBatch() override {
        // Nobody reads the report any more: the reader ends at the next line.
        if (!platform::writeAll(platform::standardOutput(), report)) outputGone = true;
        report.clear();
    }

  private:
    void ruleFired(std::string_view key, std::string_view replacement) override {
        report.append("  rule: ").append(escaped(key)).append(" := ");
        report.append(escaped(replacement)).append("\n");
    }

    void show(const LineFate& fate) {
        const RequestedAction& action = fate.action;
        switch (action.kind) {
            case ActionKind::none:
                showSent(fate);
                break;
            case ActionKind::readFile: {
                report.append("  action: <readfile>").append(escaped(action.rest)).append("\n");
                FileLines read = readFileAction(std::string(action.rest), maxTextSize);
                showSent(decider.decideFileText(std::move(read.text)));
                break;
            }
            case ActionKind::stopServer:
            case ActionKind::startServer:
            case ActionKind::copyFile:
                report.append("  action, not run: ").append(escaped(action.word));
                report.append(escaped(action.rest)).append("\n");
                break;
        }
    }

    void showSent(const LineFate& fate) {
        for (const LineFate::Sent& sent : fate.sent) {
            const Output to = sent.answered ? direction.back : direction.forward;
            report.append(sent.answered ? "  answer to " : "  to ");
            report.append(to == Output::serverInput ? "server" : "client").append(": ");
            report.append(escaped(sent.line)).append("\n");
        }
        if (fate.sent.empty()) report += "  dropped\n";
    }

    std::string side;
    const Direction& direction;
    LineDecider decider;
    const std::size_t maxTextSize;
    std::string report;
    bool outputGone = false;
};

}  // namespace

int translateLines(RunSettings& settings, const std::vector<std::string>& operands) {
    if (operands.empty() || operands.size() > 2 ||
        (operands[0] != "client" && operands[0] != "server")) {
        tellUser("--translate needs the side the lines come from: client or server.");
        platform::writeAll(platform::standardError(), translateUsage);
        return exitUsageError;
    }
    if (operands.size() > 1) settings.translationFile = operands[1];
    if (!namedFileReadable(settings.translationFile)) return exitUsageError;
    platform::ignoreBrokenPipes();
    const bool fromClient = operands[0] == "client";
    TranslationRules rules;
    loadAsRunAndWarn(settings, rules, false);

    // The lines are decided as a run decides them; nothing but the report is written.
    const RelaySettings relay = relaySettings(settings);
    const Direction direction = fromClient ? clientDirection(rules) : serverDirection(rules);
    TranslationReport report(operands[0], direction,
                             lineRules(direction, relay, rules.stringTagsPresent, fromClient));

    LineReader reader;
    std::promise<void> ended;
    reader.setHandle(platform::standardInput());
    reader.setSink(&report);
    reader.setOnEnded([&ended] { ended.set_value(); });
    if (!reader.start()) {
        tellUser("no thread could be made to read the lines.");
        return exitFailed;
    }
    ended.get_future().wait();
    reader.stop();
    return exitOk;
}

}  // namespace varimux
