#pragma once
// The scan module for Homebrew: offers the download cache (cleared by "brew cleanup
// --prune=all") and the dependencies nothing needs any more (removed by "brew autoremove"),
// asking brew only read-only questions during the scan. Built once in the scanner's module list;
// scan() runs on one worker thread per scan and the module holds no state between scans.

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Modules/ScanModule.h"
#include "Tools/ProcessRunner.h"

namespace plenwick {

class HomebrewModule : public ScanModule {
public:
    // One brew query: executable, arguments and the scan's context to the tool's result. May
    // throw (ProcessError or a platform error); must be callable from any thread.
    using Run = std::function<ProcessResult(const QString& executable, const QStringList& arguments,
                                            const ScanContext& context)>;

    static constexpr double kTimeLimitSeconds = 30;

    // Locates brew on the tool runner's standard search path once, now, and asks it through the
    // tool runner with a limit of 30 seconds per query.
    HomebrewModule();
    // The same through `runner` (tests give it their own search path) and `timeLimitSeconds`.
    explicit HomebrewModule(const ProcessRunner& runner, double timeLimitSeconds = kTimeLimitSeconds);
    // A module with a given brew (or none) and its own way of running it.
    HomebrewModule(const std::optional<QString>& executable, Run run);

    ModuleID id() const override { return ModuleID::homebrew; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    // The absolute path of brew, found when the module was made; nothing when there is none.
    std::optional<QString> executable;
    // Every brew query of a scan goes through here and nothing else.
    Run run;

    // The entries of the cache folder that "brew cleanup --prune=all" leaves in place.
    static const QSet<QString>& keptByCleanup();

    // Where Homebrew installs: its prefix on each system it runs on. Brew's answer is outside
    // input: a Cellar or package folder that leads anywhere but below one of these or the home
    // folder is never measured.
    static const QStringList& prefixes();

    // The package names of "brew autoremove --dry-run" output, in output order; an empty list
    // when brew would remove nothing; nothing when the output cannot be trusted (a count that
    // does not match, a duplicate, a name that could step outside the Cellar).
    static std::optional<QStringList> parseAutoremove(const QString& output);

private:
    // The Cellar folder brew names, without a trailing "/"; nothing when the answer is unusable.
    std::optional<QString> cellar(const ScanContext& context) const;
};

} // namespace plenwick
