#include "Modules/SystemNoiseModule.h"

namespace plenwick {

namespace {

QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("diagnostics"),
            QStringLiteral("Crash reports"),
            QStringLiteral("Library/Logs/DiagnosticReports"),
            QStringLiteral("Crash and hang reports macOS wrote for apps on this Mac."),
            QStringLiteral("Nothing, unless you were about to send one to a developer."),
            CacheSpec::commonCacheSentence(),
            Regeneration::automatic(QStringLiteral("Written again on the next crash")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("deviceLogs"),
            QStringLiteral("iOS device logs"),
            QStringLiteral("Library/Developer/Xcode/iOS Device Logs"),
            QStringLiteral("Crash logs pulled off devices you have debugged against."),
            QStringLiteral("Xcode copies them again the next time you connect the device."),
            CacheSpec::commonCacheSentence(),
            Regeneration::automatic(QStringLiteral("Copied again when you next connect the device")),
            std::nullopt,
            Classification::safe,
        },
    };
}

} // namespace

SystemNoiseModule::SystemNoiseModule() : TableModule(ModuleID::system, cacheTable()) {}

} // namespace plenwick
