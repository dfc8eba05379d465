/*
 * Reports Android and Gradle storage: three cache rows in the safe class from a table, plus
 * hand-built review findings for emulator virtual devices and SDK system images. Those two are
 * review because removing them loses a device's contents or forces a large download. The scan
 * first checks for any of three top-level folders and returns an empty result flagged false
 * without them. Each hand-built finding measures every place the context resolves its folder to,
 * deletes all of those places together, and is passed through withPathIdentities.
 */
#include "Modules/AndroidModule.h"

#include "Modules/ScanContext.h"
#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

namespace plenwick {

namespace {

// All three rows share the common cache sentence and name the Gradle command that fills the
// location again.
QList<CacheSpec> cacheTable()
{
    return {
        {
            QStringLiteral("gradle"),
            PLENWICK_TEXT("Gradle cache"),
            QStringLiteral(".gradle/caches"),
            PLENWICK_TEXT("Downloaded dependencies and build outputs Gradle keeps between builds, shared by every "
                          "Android and JVM project on this Mac."),
            PLENWICK_TEXT("The next build re-downloads what it needs and recompiles. It is the slowest single "
                          "rebuild on this list."),
            CacheSpec::commonCacheSentence(),
            Regeneration::command(QStringLiteral("./gradlew build")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("gradleWrapper"),
            PLENWICK_TEXT("Gradle distributions"),
            QStringLiteral(".gradle/wrapper/dists"),
            PLENWICK_TEXT("Copies of Gradle itself, one per version any project has asked for."),
            PLENWICK_TEXT("The wrapper downloads the version a project needs on its next build."),
            CacheSpec::commonCacheSentence(),
            Regeneration::command(QStringLiteral("./gradlew --version")),
            std::nullopt,
            Classification::safe,
        },
        {
            QStringLiteral("androidBuild"),
            PLENWICK_TEXT("Android build cache"),
            QStringLiteral(".android/build-cache"),
            PLENWICK_TEXT("Pre-dexed libraries the Android build tools reuse across projects."),
            PLENWICK_TEXT("Rebuilt on the next build."),
            CacheSpec::commonCacheSentence(),
            Regeneration::command(QStringLiteral("./gradlew build")),
            std::nullopt,
            Classification::safe,
        },
    };
}

// The function-local static is built once, on first call, and C++ guarantees that initialisation
// happens only once even with concurrent callers.
const QString& avdFolder()
{
    static const QString folder = QStringLiteral(".android/avd");
    return folder;
}

const QString& systemImagesFolder()
{
    static const QString folder = QStringLiteral("Library/Android/sdk/system-images");
    return folder;
}

} // namespace

AndroidModule::AndroidModule() : safeSpecs(cacheTable()) {}

// Any one of the three folders is enough, even if none of the cached locations exists, so a Mac
// with only the SDK still counts as present.
bool AndroidModule::isPresent(const ScanContext& context) const
{
    for (const QString& sign :
         {QStringLiteral(".gradle"), QStringLiteral(".android"), QStringLiteral("Library/Android/sdk")}) {
        if (!context.places(sign).isEmpty())
            return true;
    }
    return false;
}

ModuleResult AndroidModule::scan(const ScanContext& context) const
{
    // Without any sign folder, the result has no findings, no unreachable locations and a false
    // final flag.
    if (!isPresent(context))
        return ModuleResult(id(), {}, {}, false);

    // Cache findings come first, then the emulator images and the system images, each added only
    // when it was measured.
    QList<CleanupItem> items = CacheSpec::items(safeSpecs, context, id());
    if (std::optional<CleanupItem> item = emulatorImages(context))
        items.append(std::move(*item));
    if (std::optional<CleanupItem> item = systemImages(context))
        items.append(std::move(*item));
    return ModuleResult(id(), items, {}, true);
}

// No size test here: an empty folder still gives a finding, which the scanner drops.
std::optional<CleanupItem> AndroidModule::emulatorImages(const ScanContext& context) const
{
    // When measureAll gives no measurement, no finding is made. places.first() below relies on a
    // measurement meaning at least one place was found.
    const QStringList places = context.places(avdFolder());
    const std::optional<DirectoryMeasurement> measurement = context.measureAll(places);
    if (!measurement)
        return std::nullopt;
    const QString location = places.first();

    // Only entries whose name ends in ".avd" are counted, across every place: a folder holding
    // A.avd, A.ini and B.avd counts 2.
    qint64 devices = 0;
    for (const QString& place : places) {
        for (const auto& child : context.children(place)) {
            if (child.url.endsWith(QLatin1String(".avd")))
                ++devices;
        }
    }

    const Explanation explanation(
        PLENWICK_TEXT("Android Virtual Devices, each a full disk image with whatever you left inside it — installed "
                      "apps, accounts, databases."),
        PLENWICK_TEXT("The device is gone and has to be recreated and set up again from scratch. Nothing on your "
                      "Mac outside the emulator is affected."),
        PLENWICK_TEXT("Each one is a device you created and can create again from the SDK. It is review rather "
                      "than safe because whatever you left inside it goes with it."),
        Regeneration::action(PLENWICK_TEXT("Recreate the device in Android Studio's Device Manager")),
        {
            Fact(PLENWICK_TEXT("Virtual devices"), QString::number(devices)),
            Fact(PLENWICK_TEXT("Last used"), context.relativeAge(measurement->newestModified)),
        });
    // counted() picks the plural form for `devices`, and format fills %d with the count and %@
    // with the location detail, giving for example "2 virtual devices · " followed by the first
    // place.
    const QString detail = CoreStrings::format(CoreStrings::counted(QStringLiteral("%d virtual devices · %@"), devices),
                                               {devices, CacheSpec::detail(location)});
    // The removal deletes every resolved place, not only the first one shown in the detail.
    return withPathIdentities(CleanupItem(CacheSpec::identifier(id(), QStringLiteral("avd")), id(),
                                          PLENWICK_TEXT("Emulator images"), detail, *measurement,
                                          Classification::review, explanation, RemovalStrategy::deletePaths(places)));
}

// Built like the emulator finding, but with no device count, and its detail is just the location.
std::optional<CleanupItem> AndroidModule::systemImages(const ScanContext& context) const
{
    const QStringList places = context.places(systemImagesFolder());
    const std::optional<DirectoryMeasurement> measurement = context.measureAll(places);
    if (!measurement)
        return std::nullopt;
    const QString location = places.first();

    const Explanation explanation(
        PLENWICK_TEXT("Android OS images the emulator boots from, one per API level and architecture you have "
                      "installed."),
        PLENWICK_TEXT("Any emulator using a removed image stops working until the image is downloaded again — "
                      "several gigabytes over the network."),
        PLENWICK_TEXT("Every image here is published in the SDK manager, so the way back is a download rather than "
                      "a rebuild."),
        Regeneration::action(PLENWICK_TEXT("Re-download in Android Studio's SDK Manager")),
        {Fact(PLENWICK_TEXT("Last used"), context.relativeAge(measurement->newestModified))});
    // The identifier suffix "systemImages" keeps this finding distinct from the emulator one
    // within the module.
    return withPathIdentities(CleanupItem(CacheSpec::identifier(id(), QStringLiteral("systemImages")), id(),
                                          PLENWICK_TEXT("SDK system images"), CacheSpec::detail(location), *measurement,
                                          Classification::review, explanation, RemovalStrategy::deletePaths(places)));
}

} // namespace plenwick
