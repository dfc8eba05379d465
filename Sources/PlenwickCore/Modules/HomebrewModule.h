#pragma once
// The scan module for Homebrew: offers the download cache (cleared by "brew cleanup
// --prune=all") and the dependencies nothing needs any more (removed by "brew autoremove"),
// asking brew only read-only questions during the scan. Built once in the scanner's module list
// and scanned from one worker thread at a time per scan; holds no state between scans.

#include <QString>
#include <QStringList>
#include <optional>

namespace plenwick {

class HomebrewModule {
public:
    // The package names of "brew autoremove --dry-run" output, in output order; an empty list
    // when brew would remove nothing; nothing when the output cannot be trusted (a count that
    // does not match, a duplicate, a name that could step outside the Cellar).
    static std::optional<QStringList> parseAutoremove(const QString& output);
};

} // namespace plenwick
