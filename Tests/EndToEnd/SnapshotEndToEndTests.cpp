// The visual end-to-end check: scripts/snapshot --no-build draws the sample twice, into two
// temporary folders; both runs succeed, write exactly the expected files at their sizes, and
// agree byte for byte. The script gives the program a fresh home of its own.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The fourteen picture names the script must draw; each gives a -dark.png and a -light.png, so
// with access.txt a finished folder holds 29 entries (14 × 2 + 1).
const QStringList kStems = {"overview",   "projects",   "cleanup",           "history",       "duplicates",
                            "settings",   "scanning",   "sheet-done-issues", "sheet-confirm", "sheet-cleaning",
                            "sheet-done", "onboarding", "menubar",           "menubar-item"};

// Result of one script run; status stays -1 when the run timed out or did not exit normally, so a
// check expecting 0 or 1 then fails.
struct ScriptRun {
    int status = -1;
    QString output;
    QString errors;
};

// Runs the snapshot script on one folder, adding PLENWICK_BUILD_DIR to the inherited environment
// so the script uses this build, and collects the exit code and both output streams.
ScriptRun snapshot(const QString& folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLENWICK_BUILD_DIR"), QStringLiteral(PLENWICK_BUILD_DIR));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PLENWICK_SOURCE_DIR "/scripts/snapshot"), {QStringLiteral("--no-build"), folder});
    // Waits up to four minutes; on timeout the process is killed and waited for before the default
    // run is returned, so the child does not outlive the test.
    if (!process.waitForFinished(240'000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // After a crash exitCode carries no meaning, so -1 stands in for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so two missing files compare equal; the listing
    // checks in the test must catch a missing file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Converts to ARGB32 so each scan line can be read as QRgb words, then compares every pixel with
// the top-left one; the caller asserts the image is not null first.
bool isOneColour(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// The size a picture must have: a width alone, or both figures.
struct Expected {
    // The width is always checked, the height only where given: scanning must be 1800 × 1240,
    // while overview is held to width 2080 alone.
    int width;
    std::optional<int> height;
};

// Gives nullopt for a stem missing from the table; the test dereferences the result, so every name
// in kStems needs an entry here.
std::optional<Expected> expectedSize(const QString& stem)
{
    static const QHash<QString, Expected> sizes = {
        {"overview", {2080, {}}},      {"projects", {2080, {}}},       {"cleanup", {2080, {}}},
        {"history", {2080, {}}},       {"duplicates", {2080, {}}},     {"settings", {2080, {}}},
        {"scanning", {1800, 1240}},    {"menubar-item", {840, 88}},    {"sheet-done-issues", {1040, {}}},
        {"sheet-confirm", {1040, {}}}, {"sheet-cleaning", {1040, {}}}, {"sheet-done", {1040, {}}},
        {"onboarding", {1120, {}}},    {"menubar", {600, {}}},
    };
    const auto found = sizes.constFind(stem);
    return found == sizes.constEnd() ? std::nullopt : std::optional<Expected>(*found);
}

// Drawing into two separate folders means equal bytes can only come from a repeatable rendering,
// not from files left over by the first run.
TEST(SnapshotEndToEnd, TwoRunsDrawEveryPictureAlike)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    // The folder is created by the program, intermediate folders included.
    const QString a = first.filePath(QStringLiteral("pictures/en"));
    const QString b = second.filePath(QStringLiteral("pictures/en"));

    const ScriptRun one = snapshot(a);
    ASSERT_EQ(one.status, 0) << qPrintable(one.errors);
    // The script prints the folder it wrote to on standard output.
    EXPECT_EQ(one.output.trimmed(), a);
    const ScriptRun two = snapshot(b);
    ASSERT_EQ(two.status, 0) << qPrintable(two.errors);

    QStringList expected{QStringLiteral("access.txt")};
    for (const QString& stem : kStems)
        expected << stem + QStringLiteral("-dark.png") << stem + QStringLiteral("-light.png");
    expected.sort();
    // Hidden entries and folders are listed too, so any stray file or folder makes the list differ
    // from the expected one.
    const QStringList written =
        QDir(a).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(QDir(b).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
    EXPECT_EQ(contents(QDir(a).filePath(QStringLiteral("access.txt"))), QByteArray("\nisGranted() = true\n"));

    for (const QString& stem : kStems) {
        SCOPED_TRACE(qPrintable(stem));
        const QString dark = QDir(a).filePath(stem + QStringLiteral("-dark.png"));
        const QString light = QDir(a).filePath(stem + QStringLiteral("-light.png"));
        for (const QString& path : {dark, light}) {
            SCOPED_TRACE(qPrintable(QFileInfo(path).fileName()));
            const QImage image(path);
            ASSERT_FALSE(image.isNull());
            const Expected size = *expectedSize(stem);
            EXPECT_EQ(image.width(), size.width);
            if (size.height) {
                EXPECT_EQ(image.height(), *size.height);
            }
            // A blank, single-colour render fails here even when its size is right.
            EXPECT_FALSE(isOneColour(image));
            const QString again = QDir(b).filePath(QFileInfo(path).fileName());
            EXPECT_TRUE(contents(path) == contents(again)) << "differs between the two runs";
        }
        // The dark and light pictures of each stem must differ, so a theme that was ignored is
        // caught.
        EXPECT_NE(contents(dark), contents(light));
    }
}

TEST(SnapshotEndToEnd, AFolderThatCannotBeMadeFailsTheRun)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Below a plain file, so not even root can make it.
    const QString blocker = scratch.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // Asking for a folder below that plain file must end the run with status 1.
    const ScriptRun run = snapshot(blocker + QStringLiteral("/pictures"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("could not create the folder"))) << qPrintable(run.errors);
    // The error also names overview-dark.png, the first name in kStems.
    EXPECT_TRUE(run.errors.contains(QStringLiteral("overview-dark.png"))) << qPrintable(run.errors);
}

} // namespace
