#pragma once
// A module that is always present and finds nothing: it stands for a toolchain the first-run page
// lists as found. Header-only, so the screens program can use it too.

#include "Modules/ScanModule.h"

namespace plenwick::testkit {

class PresentModule final : public ScanModule {
public:
    explicit PresentModule(ModuleID id) : m_id(id) {}
    ModuleID id() const override { return m_id; }
    bool isPresent(const ScanContext&) const override { return true; }

private:
    ModuleID m_id;
};

} // namespace plenwick::testkit
