#pragma once
// Finds what Xcode, the Swift Package Manager and the iOS simulator keep in the home folder and
// can rebuild, re-download or do without: build output, archives older than 90 days, device
// symbol caches, the package fetch cache, simulators whose runtime is gone and the simulator's
// caches. It asks one tool, read-only, which simulator devices are unavailable; the retired
// simulators are removed by that tool's own command. One instance lives in the scanner's module
// list; it holds only its tool configuration, so one scan may run on any thread and several at once.

#include "Modules/ScanModule.h"
#include "Tools/ProcessRunner.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace plenwick {

class XcodeModule : public ScanModule {
public:
    // Lists simulators with the system's "/usr/bin/xcrun".
    XcodeModule();
    // Lists simulators with `simulatorTool` through `runner` (tests give a fake tool).
    XcodeModule(ProcessRunner runner, QString simulatorTool);

    // Entries of the Archives folder older than this many whole days are offered.
    static constexpr qint64 archiveAgeLimitDays = 90;
    // Seconds the simulator listing may take.
    static constexpr double listingTimeout = 20;

    // The tool that lists and deletes simulators, and its two command lines. The deletion is
    // one of the safety guard's approved invocations and must stay exactly that.
    static QString simulatorToolPath();
    static QStringList listingArguments();
    static QStringList deleteUnavailableArguments();

    ModuleID id() const override { return ModuleID::xcode; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    // The distinct identifiers of the unavailable devices in the listing's JSON, sorted; none
    // when the output is not the expected JSON or an unavailable device's identifier is not a UUID.
    static std::optional<QStringList> unavailableDeviceIDs(const QString& output);

private:
    std::optional<QStringList> listUnavailableDevices(const ScanContext& context) const;

    ProcessRunner m_runner;
    QString m_simulatorTool;
};

} // namespace plenwick
