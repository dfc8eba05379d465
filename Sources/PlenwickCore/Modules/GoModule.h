#pragma once
// The Go module cache (removed with Go's own command, since Go marks it read-only) and the Go
// build cache, from a two-row location table. Present when a row's folder or "~/go" exists, or
// the go tool is on the tool search path; its scan is the plain table scan. Built with no
// arguments into the scanner's module list; tests give their own search path. An immutable
// value whose scan runs on the scanner's module task. Safe from any thread.

#include <QStringList>

#include "Modules/TableModule.h"

namespace plenwick {

class GoModule : public TableModule {
public:
    // The go tool is looked up on the tool runner's search path.
    GoModule();
    // The go tool is looked up on `searchPath`.
    explicit GoModule(QStringList searchPath);

    // A row's location exists; else "go"; else the go tool is found on the search path.
    bool isPresent(const ScanContext& context) const override;

private:
    QStringList m_searchPath;
};

} // namespace plenwick
