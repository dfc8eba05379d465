#pragma once
// The download and build caches of the Python package tools pip, uv and Poetry. Unlike the
// plain table modules it also counts the tools themselves as a sign of Python use, except the
// copies the system ships in its own tool folder. Built with no arguments into the scanner's
// module list (tools looked up on the tool runner's search path); tests give their own search
// path. An immutable value whose scan runs on the scanner's module task. Safe from any thread.

#include <QString>
#include <QStringList>

#include "Modules/TableModule.h"

namespace plenwick {

class PythonModule : public TableModule {
public:
    // Tools are looked up on the tool runner's search path; "/usr/bin/" holds the system's own.
    PythonModule();
    // Tools are looked up on `searchPath`; a tool found under `systemToolFolder` (a folder path
    // ending in "/") is the system's own copy and does not count.
    PythonModule(QStringList searchPath, QString systemToolFolder);

    // A cache row's location exists; else a uv, pyenv or Poetry folder; else uv, Poetry or
    // pip3 found on the search path outside the system's tool folder.
    bool isPresent(const ScanContext& context) const override;

private:
    QStringList m_searchPath;
    QString m_systemToolFolder;
};

} // namespace plenwick
