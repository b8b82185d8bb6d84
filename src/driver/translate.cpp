#include "driver/translate.h"

#include <future>

#include "diag/tell_user.h"
#include "driver/rules_file.h"
#include "driver/run_settings.h"
#include "driver/settings_table.h"
#include "driver/usage.h"
#include "platform/io.h"
#include "relay/action_table.h"
#include "relay/line_fate.h"
#include "relay/line_handler.h"
#include "relay/line_reader.h"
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
          dryRun{.maxTextSize = rules.maxTextSize, .server = nullptr, .sendEarlierLines = [] {}} {}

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
        forEachStep(
            fate, [&](std::size_t first, std::size_t end) { showSent(fate, first, end); },
            [&](const RequestedAction& request) { showAction(request); });
        if (fate.sent.empty() && fate.actions.empty()) report += "  dropped\n";
    }

    // An action that only reads is run, and what it gives is shown; the others are not.
    void showAction(const RequestedAction& request) {
        const RuleAction& action = *request.action;
        if (!action.runsInDryRun) {
            report.append("  action, not run: ").append(escaped(request.word));
            report.append(escaped(request.arguments)).append("\n");
            return;
        }
        report.append("  action: ").append(escaped(request.word));
        report.append(escaped(request.arguments)).append("\n");
        const LineFate& fileFate =
            decider.decideFileText(action.run(request.arguments, dryRun).text);
        showSent(fileFate, 0, fileFate.sent.size());
        if (fileFate.sent.empty()) report += "  dropped\n";
    }

    void showSent(const LineFate& fate, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
            const LineFate::Sent& sent = fate.sent[i];
            const Output to = sent.answered ? direction.back : direction.forward;
            report.append(sent.answered ? "  answer to " : "  to ");
            report.append(to == Output::serverInput ? "server" : "client").append(": ");
            report.append(escaped(sent.line)).append("\n");
        }
    }

    std::string side;
    const Direction& direction;
    LineDecider decider;
    ActionContext dryRun;
    std::string report;
    bool outputGone = false;
};

}  // namespace

int translateLines(RunSettings& settings, const std::vector<std::string>& operands) {
    if (operands.empty() || operands.size() > 2 ||
        (operands[0] != "client" && operands[0] != "server")) {
        tellUser("--translate needs the side the lines come from: client or server.");
        platform::writeAll(platform::standardError(), std::string(translateUsage) + helpPointer);
        return exitUsageError;
    }
    if (operands.size() > 1) settings.translationFile = operands[1];
    if (!namedFileReadable(settings.translationFile)) return exitUsageError;
    platform::ignoreBrokenPipes();
    const bool fromClient = operands[0] == "client";
    TranslationRules rules;
    loadAsRunAndWarn(settings, rules, false);
    // What a run's server sends may differ on a terminal (a REPL echoes), though no
    // decision does.
    if (settings.pty) {
        tellUser(
            "the server would run on a terminal of its own (Pty := on); the lines are "
            "decided as on pipes.");
    }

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
    if (const ReaderStart started = reader.start(); !started) {
        tellUser("cannot read the lines: " + reasonText(started.error));
        return exitFailed;
    }
    ended.get_future().wait();
    reader.stop();
    return exitOk;
}

}  // namespace varimux
