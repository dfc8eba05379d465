#pragma once
// A removal command as the cleaner runs it: the tool a finding's approved command names, that
// command's own arguments, and the pin that holds it to the place the scan measured. A tool reads
// where to act from its own configuration files too (a "cache=" line in ~/.npmrc, a Go env file,
// a uv.toml, a brew.env), so the pin is either an option on its command line or variables the
// tool ranks above those files, and, where the tool can say cheaply where it would act, a
// question asked under the same pin whose answer must name that place.
//
// The finding keeps its command as the table of approved invocations has it ("/usr/bin/env npm
// cache clean --force"); the pin is added here, from the finding's own place (`actsOn`), never by
// loosening that table. The safety guard approves the pinned command as a whole
// (SafetyGuard::verdictForPinned): the approved invocation, and a place that is one of the
// tool's own it vouches for. The tool then runs as itself, found by the tool runner (a launcher
// such as env would look it up by its own rules).
// A plain value, built and used on any thread.

#include "Model/SafetyVerdict.h"
#include "Model/CleanupItem.h"
#include "Tools/ProcessRunner.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace plenwick {

struct PinnedCommand {
    // The tool: "npm", "docker", "simctl".
    QString tool;
    // What the tool runner looks up and starts: the tool itself, or the launcher a subcommand
    // tool needs ("/usr/bin/xcrun" for simctl).
    QString program;
    // The finding's own arguments for the tool, as the table approves them.
    QStringList approved;
    // What `program` gets: the approved arguments with the pin's options.
    QStringList arguments;
    // "NAME=value" entries the run gets in place of inherited ones.
    QStringList variables;
    // Where the command acts: the finding's place.
    QString place;
    // Arguments that make the tool print where it would act, asked under the same variables;
    // none where the pin leaves it no choice (docker's --host, simctl's --set).
    std::optional<QStringList> question;
    // For a tool that keeps what it frees out of sight (docker's engine): arguments that make it
    // report again, under the same pin, what it holds (docker's "system df" in JSON), and the row
    // of that report the command empties ("Build Cache"); asked after the command only when its
    // output names no total.
    std::optional<QStringList> recount;
    QString recountRow;

    // The pinned form of `item`'s command, or the refusal that says why there is none: a tool
    // Plenwick cannot hold to a place, a finding without its place, or a measured folder outside
    // the place the command acts on.
    static std::variant<PinnedCommand, SafetyVerdict> forFinding(const CleanupItem& item);

    // The same command connecting to `socket` in place of its place as the finding names it:
    // docker's engine socket as the safety guard checked it, every link already followed.
    // Unchanged for any other tool.
    PinnedCommand connectingTo(const QString& socket) const;

    // Whether `answer` (the question's standard output) names `place`, as text or once links are
    // resolved.
    bool answerNames(const QString& answer) const;
    // The path `answer` names: its one line, trimmed.
    static QString answeredPath(const QString& answer);

    // Why `item`'s command could not run through `runner` now, in the sentence its run would fail
    // with: no helper to run tools, or its program not found, or found only where another account
    // can change it. Nothing for a finding that is no command, or whose tool can run. Looks at
    // the file system.
    static std::optional<QString> toolUnavailable(const CleanupItem& item, const ProcessRunner& runner);

    // The program a command runs as its tool: the tool after a "env" launcher ("npm"), else the
    // executable as the finding names it ("docker", "/usr/bin/xcrun"). Empty for "env" alone.
    static QString programOf(const QString& executable, const QStringList& arguments);

    bool operator==(const PinnedCommand&) const = default;
};

} // namespace plenwick
