/*
 * Scans the developer tool folders in six phases, each giving at most one finding: build output,
 * archives past the age limit, device symbol caches, the Swift package cache, simulator devices
 * listed as unavailable, and simulator caches. Each phase resolves its folder through the context,
 * measures it, and builds an explanation and a removal strategy. All but the retired-simulator
 * phase delete paths; that one runs the simulator tool's delete command. The device listing comes
 * from the injected process runner and is parsed strictly into sorted UUIDs before any folder is
 * measured. A failed listing becomes an unreachable location instead of a finding.
 */
#include "Modules/XcodeModule.h"

#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace plenwick {

namespace {

// Home-relative locations, resolved through `context.path`. The first two are used only for the
// presence test.
const QString kXcodeFolder = QStringLiteral("Library/Developer/Xcode");
const QString kSimulatorFolder = QStringLiteral("Library/Developer/CoreSimulator");
const QString kDerivedData = QStringLiteral("Library/Developer/Xcode/DerivedData");
const QString kArchives = QStringLiteral("Library/Developer/Xcode/Archives");
const QString kDeviceSupport = QStringLiteral("Library/Developer/Xcode/iOS DeviceSupport");
const QString kPackageCache = QStringLiteral("Library/Caches/org.swift.swiftpm");
const QString kDevices = QStringLiteral("Library/Developer/CoreSimulator/Devices");
const QString kSimulatorCaches = QStringLiteral("Library/Developer/CoreSimulator/Caches");

// Attached to the Devices folder when the simulator listing fails.
const QString kListingRemedy = PLENWICK_TEXT("Xcode could not list simulator availability. Open Xcode and scan again.");

// The standard textual form of a UUID: 8-4-4-4-12 hexadecimal digits, letters in either case.
bool isUuid(const QString& text)
{
    // Example: 36 characters with hyphens at indexes 8, 13, 18 and 23 and hex digits elsewhere
    // pass. A hyphen anywhere else, a slash or a dot fails, so an accepted identifier is a single
    // plain folder name.
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// Digits with no grouping, for facts and counts shown as bare numbers.
QString plain(qint64 number)
{
    return QString::number(number);
}

// Drops phases that found nothing and keeps the rest in call order.
void appendFound(QList<CleanupItem>& items, std::optional<CleanupItem> item)
{
    if (item)
        items.append(std::move(*item));
}

// Build output: its own phase because it alone counts the projects it belongs to.
std::optional<CleanupItem> derivedDataFinding(const ScanContext& context, ModuleID module)
{
    // `measure` gives none when the folder is missing or the scan is cancelled, and then there is
    // no finding. An existing empty folder still gives one.
    const QString derivedData = context.path(kDerivedData);
    const auto measurement = context.measure(derivedData);
    if (!measurement)
        return std::nullopt;
    // Each non-hidden entry directly in DerivedData counts as one project; a folder that cannot be
    // listed counts zero.
    const qint64 projects = context.children(derivedData).size();
    const QString projectsPhrase = Plural::projects(projects);
    // The consequence template is chosen through `counted` for the project count, and its
    // placeholder is then filled with the worded phrase.
    const Explanation explanation(
        PLENWICK_TEXT("Build artefacts Xcode writes while compiling \u2014 indexes, intermediate object files and "
                      "precompiled headers. They are derived from your source, never the source itself."),
        CoreStrings::format(CoreStrings::counted(QStringLiteral("Your next build in each of the %@ takes longer once, "
                                                                "while Xcode regenerates what it needs. Nothing else "
                                                                "changes."),
                                                 projects),
                            {FormatArg(projectsPhrase)}),
        PLENWICK_TEXT("Xcode writes this while compiling and rebuilds it on demand. Everything in it is derived "
                      "from source you still have."),
        Regeneration::action(PLENWICK_TEXT("Build the project again in Xcode")),
        {Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement->newestModified)),
         Fact(PLENWICK_TEXT("Projects affected"), plain(projects)),
         Fact(PLENWICK_TEXT("Files"), ByteFormat::count(measurement->fileCount))});
    // The subtitle joins the display path and the project phrase with a middle dot. Removal
    // deletes the whole DerivedData folder.
    return withPathIdentities(CleanupItem(QStringLiteral("xcode.derivedData"), module, PLENWICK_TEXT("DerivedData"),
                                          HomePath::display(derivedData) + QStringLiteral(" \u00b7 ") + projectsPhrase,
                                          *measurement, Classification::safe, explanation,
                                          RemovalStrategy::deletePaths({derivedData})));
}

// Archives older than the age limit: a phase of its own because it picks folders by date and
// never walks the newer ones.
std::optional<CleanupItem> oldArchivesFinding(const ScanContext& context, ModuleID module)
{
    // Only the direct entries are dated, and just the ones past the limit are measured.
    const QString archives = context.path(kArchives);
    const QList<ScanContext::Entry> archiveEntries = context.children(archives);
    QStringList oldArchives;
    DirectoryMeasurement archivesTotal;
    for (const ScanContext::Entry& entry : archiveEntries) {
        // Example, with a limit of 90: an archive 91 days old is taken and one exactly 90 days old
        // is kept. An entry whose date could not be read carries the distant-past date, so it
        // counts as old.
        const std::optional<qint64> age = context.days(entry.modified);
        if (!age || *age <= XcodeModule::archiveAgeLimitDays)
            continue;
        oldArchives.append(entry.url);
        // An old archive that gives no measurement is still in the old count and the removal list,
        // but adds no bytes.
        if (const auto measurement = context.measure(entry.url))
            archivesTotal += *measurement;
    }
    // No finding when the old archives hold no allocated bytes, which covers the case where none
    // are old.
    if (archivesTotal.allocatedBytes == 0)
        return std::nullopt;
    // Example: 12 entries, 5 of them old, give the facts 5 and 7 and a subtitle counting the 5 old
    // folders against 12.
    const qint64 old = oldArchives.size();
    const qint64 all = archiveEntries.size();
    const Explanation explanation(
        PLENWICK_TEXT("Older archived builds and their dSYM files. Only the listed archive folders are measured "
                      "and offered."),
        PLENWICK_TEXT("These archives move to the Trash. Keep them if shipped builds still need their crash "
                      "reports symbolicated."),
        PLENWICK_TEXT("Only archives dated more than 90 days ago are listed. Anything newer is left alone, however "
                      "large it is."),
        std::nullopt,
        {Fact(PLENWICK_TEXT("Older than 90 days"), plain(old)),
         Fact(PLENWICK_TEXT("Newer folders kept"), plain(all - old))});
    // Classed for review. Removal deletes only the listed old folders, never the Archives folder
    // itself.
    return withPathIdentities(
        CleanupItem(QStringLiteral("xcode.archives"), module, PLENWICK_TEXT("Archives older than 90 days"),
                    CoreStrings::localizedf(QStringLiteral("%@ of %@ \u00b7 %@"), Plural::archiveFolders(old),
                                            plain(all), HomePath::display(archives)),
                    archivesTotal, Classification::review, explanation, RemovalStrategy::deletePaths(oldArchives)));
}

// Device symbol caches: their own phase because they count the iOS versions they hold.
std::optional<CleanupItem> deviceSupportFinding(const ScanContext& context, ModuleID module)
{
    const QString deviceSupport = context.path(kDeviceSupport);
    const auto measurement = context.measure(deviceSupport);
    if (!measurement)
        return std::nullopt;
    // Each entry directly in the DeviceSupport folder counts as one iOS version.
    const qint64 versions = context.children(deviceSupport).size();
    const Explanation explanation(
        PLENWICK_TEXT("Symbol caches Xcode copies off a physical device the first time you debug against that "
                      "iOS version."),
        PLENWICK_TEXT("The next time you plug in a device running one of these versions, Xcode copies the symbols "
                      "again. It takes a few minutes once."),
        PLENWICK_TEXT("These belong to iOS versions you have already debugged against. Xcode copies them off the "
                      "device again the next time one is connected."),
        Regeneration::action(PLENWICK_TEXT("Connect the device again")),
        {Fact(PLENWICK_TEXT("iOS versions"), plain(versions)),
         Fact(PLENWICK_TEXT("Last used"), context.relativeAge(measurement->newestModified))});
    // `counted` picks the wording for the version count, and `format` then fills its %d with the
    // same number.
    return withPathIdentities(
        CleanupItem(QStringLiteral("xcode.deviceSupport"), module, PLENWICK_TEXT("iOS DeviceSupport"),
                    CoreStrings::localizedf(QStringLiteral("%@ cached for debugging"),
                                            CoreStrings::format(CoreStrings::counted(QStringLiteral("%d iOS versions"),
                                                                                     versions),
                                                                {versions})),
                    *measurement, Classification::safe, explanation, RemovalStrategy::deletePaths({deviceSupport})));
}

// The package fetch cache: a phase of its own because its way back is a command, not Xcode.
std::optional<CleanupItem> packageCacheFinding(const ScanContext& context, ModuleID module)
{
    const QString packageCache = context.path(kPackageCache);
    const auto measurement = context.measure(packageCache);
    if (!measurement)
        return std::nullopt;
    // Unlike the other deleting phases, the way back is a command; removal still deletes the whole
    // cache folder.
    const Explanation explanation(
        PLENWICK_TEXT("Checked-out copies of every Swift package your projects depend on, kept so repeated "
                      "resolves are fast."),
        PLENWICK_TEXT("The next package resolve re-fetches from the network. Nothing is lost as long as you are "
                      "online."),
        PLENWICK_TEXT("It is a fetch cache: every package in it is published somewhere else, and a resolve "
                      "downloads what it needs again."),
        Regeneration::command(QStringLiteral("swift package resolve")),
        {Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement->newestModified))});
    return withPathIdentities(CleanupItem(QStringLiteral("xcode.spm"), module,
                                          PLENWICK_TEXT("Swift Package Manager cache"), HomePath::display(packageCache),
                                          *measurement, Classification::safe, explanation,
                                          RemovalStrategy::deletePaths({packageCache})));
}

// Retired simulators: apart because only the folders of the devices the tool listed as
// unavailable (`ids`, below `devices`) are measured, and the tool's own command removes them.
std::optional<CleanupItem> retiredSimulatorsFinding(const ScanContext& context, ModuleID module, const QString& devices,
                                                    const QStringList& ids)
{
    // Only the listed devices' folders are summed, so available devices in the same Devices folder
    // stay out of the size.
    DirectoryMeasurement total;
    for (const QString& udid : ids) {
        // Every identifier has passed the UUID check in `unavailableDeviceIDs`, so the joined path
        // is a direct child of Devices.
        if (const auto measurement = context.measure(devices + u'/' + udid))
            total += *measurement;
    }
    // No finding when nothing was measured, which also covers an empty id list.
    if (total.allocatedBytes == 0)
        return std::nullopt;
    const Explanation
        explanation(PLENWICK_TEXT("Only devices simctl reports as unavailable. Bootable devices are excluded from "
                                  "this size."),
                    PLENWICK_TEXT("simctl permanently deletes currently unavailable devices, including their app "
                                  "data. They do not go to the Trash. You can create new devices, but their old data "
                                  "cannot be restored this way."),
                    PLENWICK_TEXT("simctl reports these devices as unavailable: the runtime they need is not "
                                  "installed, so they cannot be booted as they stand."),
                    Regeneration::action(PLENWICK_TEXT("Create a new device in Xcode's device manager")),
                    {Fact(PLENWICK_TEXT("Device IDs"), ids.join(u'\n')),
                     Fact(PLENWICK_TEXT("Removed via"), QStringLiteral("xcrun simctl delete unavailable"))});
    // The count shown is the number of listed ids, even if some had no folder. Removal runs the
    // fixed tool path with the delete-unavailable arguments instead of deleting paths.
    CleanupItem item(QStringLiteral("xcode.simulators.unavailable"), module, PLENWICK_TEXT("Retired simulators"),
                     CoreStrings::format(CoreStrings::counted(QStringLiteral("%d devices whose runtime is unavailable"),
                                                              qint64(ids.size())),
                                         {qint64(ids.size())}),
                     total, Classification::review, explanation,
                     RemovalStrategy::runCommand(XcodeModule::simulatorToolPath(),
                                                 XcodeModule::deleteUnavailableArguments()));
    // The device set simctl is held to. simctl names no total, so what went is what the set lost,
    // measured before and after.
    item.actsOn = devices;
    item.clears = devices;
    return item;
}

// Simulator caches: scratch data with a way back of its own (a launch).
std::optional<CleanupItem> simulatorCachesFinding(const ScanContext& context, ModuleID module)
{
    // Measured last of all phases, after the device folders.
    const QString simulatorCaches = context.path(kSimulatorCaches);
    const auto measurement = context.measure(simulatorCaches);
    if (!measurement)
        return std::nullopt;
    const Explanation explanation(
        PLENWICK_TEXT("Downloaded runtime images and scratch data the simulator keeps between launches."),
        PLENWICK_TEXT("The simulator rebuilds what it needs on next launch, and re-downloads a runtime only if "
                      "you ask for one you removed."),
        PLENWICK_TEXT("The simulator rebuilds this on its next launch. It is scratch data rather than anything "
                      "you created."),
        Regeneration::action(PLENWICK_TEXT("Launch a simulator")),
        {Fact(PLENWICK_TEXT("Last modified"), context.relativeAge(measurement->newestModified))});
    return withPathIdentities(CleanupItem(QStringLiteral("xcode.simulators.caches"), module,
                                          PLENWICK_TEXT("Simulator caches"), HomePath::display(simulatorCaches),
                                          *measurement, Classification::safe, explanation,
                                          RemovalStrategy::deletePaths({simulatorCaches})));
}

} // namespace

// The default instance runs a default process runner against the fixed tool path; the second
// constructor takes the runner and tool path from the caller.
XcodeModule::XcodeModule() : XcodeModule(ProcessRunner(), simulatorToolPath()) {}

XcodeModule::XcodeModule(ProcessRunner runner, QString simulatorTool)
    : m_runner(std::move(runner)), m_simulatorTool(std::move(simulatorTool))
{
}

QString XcodeModule::simulatorToolPath()
{
    // The removal command built in the retired-simulator phase always uses this path, whatever
    // tool the instance lists devices with.
    return QStringLiteral("/usr/bin/xcrun");
}

QStringList XcodeModule::listingArguments()
{
    // Requests the device list as JSON, the shape `unavailableDeviceIDs` parses.
    return {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"), QStringLiteral("--json")};
}

QStringList XcodeModule::deleteUnavailableArguments()
{
    return {QStringLiteral("simctl"), QStringLiteral("delete"), QStringLiteral("unavailable")};
}

bool XcodeModule::isPresent(const ScanContext& context) const
{
    // Either the Xcode folder or the CoreSimulator folder is enough for presence.
    return ScanContext::exists(context.path(kXcodeFolder)) || ScanContext::exists(context.path(kSimulatorFolder));
}

std::optional<QStringList> XcodeModule::unavailableDeviceIDs(const QString& output)
{
    QJsonParseError error{};
    // A parse error, or a top level that is not an object, rejects the whole output.
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue devices = document.object().value(QStringLiteral("devices"));
    if (!devices.isObject())
        return std::nullopt;

    // Every device must have both keys with the right types, available or not: a listing that
    // does not have the shape we know is not trusted in part.
    QStringList unavailable;
    const QJsonObject runtimes = devices.toObject();
    for (auto runtime = runtimes.begin(); runtime != runtimes.end(); ++runtime) {
        if (!runtime.value().isArray())
            return std::nullopt;
        for (const QJsonValue& device : runtime.value().toArray()) {
            if (!device.isObject())
                return std::nullopt;
            const QJsonValue udid = device.toObject().value(QStringLiteral("udid"));
            const QJsonValue available = device.toObject().value(QStringLiteral("isAvailable"));
            if (!udid.isString() || !available.isBool())
                return std::nullopt;
            // Example: a device with a string udid and isAvailable false is collected, and one
            // with isAvailable true is skipped. Both still had to pass the type checks above.
            if (!available.toBool())
                unavailable.append(udid.toString());
        }
    }
    // A device identifier becomes a folder name under the Devices folder: anything but a UUID
    // could name another place, so one odd identifier makes the whole listing unusable.
    for (const QString& id : unavailable) {
        if (!isUuid(id))
            return std::nullopt;
    }
    // A device listed under two runtimes appears once, and sorting makes the id list independent
    // of listing order.
    unavailable.removeDuplicates();
    std::sort(unavailable.begin(), unavailable.end());
    return unavailable;
}

std::optional<QStringList> XcodeModule::listUnavailableDevices(const ScanContext& context) const
{
    try {
        // The scan's cancellation test is passed to the runner, so a cancel can end the listing. A
        // non-zero exit status is treated as no listing.
        const ProcessResult result =
            m_runner.run(m_simulatorTool, listingArguments(), listingTimeout, context.isCancelled);
        if (result.status != 0)
            return std::nullopt;
        return unavailableDeviceIDs(result.stdout_);
    } catch (...) {
        // Missing tool, time limit, cancellation, a refused launch: all mean no listing.
        return std::nullopt;
    }
}

ModuleResult XcodeModule::scan(const ScanContext& context) const
{
    // Without either folder the result matches what the base module reports: no findings and not
    // installed.
    if (!isPresent(context))
        return ModuleResult(id(), {}, {}, false);

    // The phases measure in this order, which is also the order of the findings: a file
    // hard-linked into two of them is credited to the earlier one.
    QList<CleanupItem> items;
    QList<UnreachableLocation> unreachable;
    appendFound(items, derivedDataFinding(context, id()));
    appendFound(items, oldArchivesFinding(context, id()));
    appendFound(items, deviceSupportFinding(context, id()));
    appendFound(items, packageCacheFinding(context, id()));
    // Devices is resolved once, so the measured folders and the item's target path agree.
    const QString devices = context.path(kDevices);
    // The listing runs only when Devices exists and the scan is still running; otherwise this
    // phase adds nothing and reports nothing.
    if (ScanContext::exists(devices) && !context.isCancelled()) {
        // A failed listing is filed as unreachable only when the scan was not cancelled, so a
        // cancel is never reported as a toolchain that is not running.
        if (const std::optional<QStringList> ids = listUnavailableDevices(context))
            appendFound(items, retiredSimulatorsFinding(context, id(), devices, *ids));
        else if (!context.isCancelled())
            unreachable.append(
                UnreachableLocation(devices, UnreachableLocation::Reason::toolchainNotRunning, kListingRemedy));
    }
    appendFound(items, simulatorCachesFinding(context, id()));
    // Installed is true, since the presence check passed above. `unreachable` holds at most the
    // one listing failure.
    return ModuleResult(id(), items, unreachable, true);
}

} // namespace plenwick
