#include "driver/translate.h"

#include <future>

#include "diag/debug_console.h"
#include "diag/log.h"
#include "diag/tell_user.h"
#include "driver/check.h"
#include "driver/run_settings.h"
#include "driver/settings_table.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "process/server_process.h"
#include "relay/line_handler.h"
#include "relay/line_observer.h"
#include "relay/line_reader.h"
#include "relay/outputs.h"
#include "relay/rule_actions.h"
#include "relay/run_events.h"
#include "relay/server_restart.h"
#include "rules/translation_file.h"

namespace varimux {

namespace {

constexpr int exitOk = 0;
constexpr int exitFailed = 1;
constexpr int exitUsageError = 2;
constexpr const char* translateUsage = "Usage: varimux --translate client|server [file]\n";

const char* sideName(Output output) {
    return output == Output::serverInput ? "server" : "client";
}

// Puts what the handler tells about each line under the line, and writes the report of a
// whole read at once. Texts are shown as the translation file writes them, so a line end
// inside an answer or a replacement stays visible.
class TranslationReport final : public LineSink, private LineObserver {
  public:
    TranslationReport(std::string side, LineHandler& handler)
        : side(std::move(side)), handler(handler) {
        handler.setObserver(this);
    }

    bool handleLine(std::string_view line, LineEnd end) override {
        report.append(side).append(": ").append(escaped(line)).append("\n");
        passedOn = false;
        handler.handleLine(line, end);
        if (!passedOn) report += "  dropped\n";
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

    void fileRead(std::string_view name) override {
        report.append("  action: <readfile>").append(escaped(name)).append("\n");
    }

    void serverAction(ActionKind, std::string_view text) override {
        report.append("  action, not run: ").append(escaped(text)).append("\n");
        passedOn = true;
    }

    void lineSent(Output to, bool answered, std::string_view line) override {
        report.append(answered ? "  answer to " : "  to ").append(sideName(to)).append(": ");
        report.append(escaped(line)).append("\n");
        passedOn = true;
    }

    std::string side;
    LineHandler& handler;
    std::string report;
    bool passedOn = false;  // the line so far led to a line sent or an action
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

    // The relay as a run builds it, around a server that never starts: with the report
    // as its observer, the handler sends nothing and runs no server action. The console
    // stays closed and the log unopened, so nothing but the report is written.
    ServerProcess server;
    RunEvents events;
    DebugConsole console;
    Log log(platform::tickCount);
    ServerRestart restart(server, events, {}, log, [] {});
    SharedOutputs outputs(server, platform::standardOutput(), nullptr);
    const RelaySettings relay = relaySettings(settings);
    OutputWriter writer(relay, outputs, console);
    LineHandler handler(fromClient ? clientDirection(rules) : serverDirection(rules), relay,
                        rules.stringTagsPresent, writer, console, log,
                        fromClient ? &restart : nullptr);
    TranslationReport report(operands[0], handler);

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
