#pragma once
// The caches of code editors and IDEs, from a location table: present when one of its folders
// exists, and its scan is the plain table scan. Built with no arguments into the scanner's
// module list; an immutable value whose scan runs on the scanner's module task and blocks it
// while the folders are measured. Safe from any thread.

#include "Modules/TableModule.h"

namespace plenwick {

class EditorModule : public TableModule {
public:
    EditorModule();
};

} // namespace plenwick
