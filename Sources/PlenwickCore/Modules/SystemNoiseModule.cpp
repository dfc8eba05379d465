/*
 * Supplies two log folders as table rows: crash and hang reports, and logs copied off debugged
 * devices. Presence and scanning are the table module's.
 */
#include "Modules/SystemNoiseModule.h"
#include "Support/TextMarker.h"

namespace plenwick {

namespace {

// Both rows use the common cache sentence as their reason and are classed safe, since new ones are
// written on the next crash or the next device connection.
QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("diagnostics"),
            PLENWICK_TEXT("Crash reports"),
            QStringLiteral("Library/Logs/DiagnosticReports"),
            PLENWICK_TEXT("Crash and hang reports macOS wrote for apps on this Mac."),
            PLENWICK_TEXT("Nothing, unless you were about to send one to a developer."),
            CacheSpec::commonCacheSentence(),
            Regeneration::automatic(PLENWICK_TEXT("Written again on the next crash")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("deviceLogs"),
            QStringLiteral("iOS device logs"),
            QStringLiteral("Library/Developer/Xcode/iOS Device Logs"),
            PLENWICK_TEXT("Crash logs pulled off devices you have debugged against."),
            PLENWICK_TEXT("Xcode copies them again the next time you connect the device."),
            CacheSpec::commonCacheSentence(),
            Regeneration::automatic(PLENWICK_TEXT("Copied again when you next connect the device")),
            std::nullopt,
            Classification::safe,
        },
    };
}

} // namespace

// Reports under the system group. The table is built once here and kept by the instance.
SystemNoiseModule::SystemNoiseModule() : TableModule(ModuleID::system, cacheTable()) {}

} // namespace plenwick
