/*
 * Checks AutostartLoginItem, which turns starting at login on and off by writing or deleting a
 * desktop entry in the autostart folder under a given configuration folder. Each test builds the
 * item on a TempHome, calls registerItem or unregisterItem, then compares status(), the exact
 * bytes on disk and the folder listing. A written entry must also pass desktop-file-validate. The
 * tests also cover an entry under an earlier file name, a hidden entry, a file standing where the
 * folder should be, and how the default constructor picks its folder from XDG_CONFIG_HOME or HOME.
 */
#include "Desktop/LoginItem.h"

#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::TempHome;

QString configHome(const TempHome& home)
{
    return home.abs(QStringLiteral(".config"));
}

// desktop-file-validate's verdict: empty when the file passes.
QString validate(const QString& path)
{
    const testkit::ProgramOutput run = testkit::runProgram(QStringLiteral("desktop-file-validate"), {path});
    // The file passes only on exit status 0 with blank standard output, so warnings printed with
    // status 0 still count as a failure. On a failure the validator's output and error text are
    // joined, so the message shows in the test log.
    return run.status == 0 && run.out.trimmed().isEmpty() ? QString() : QString::fromUtf8(run.out + run.err);
}

TEST(LoginItem, OnWritesAValidEntryForAnyExecutablePathAndOffRemovesIt)
{
    struct Case {
        QString executable;
        QString exec; // the Exec line as written in the file
    };
    // The second path expects % to be written as %%, since a lone % begins a field code in Exec.
    // The third expects the quote, backtick, dollar and backslash each to be escaped with a
    // backslash, and that backslash is doubled again by the string escaping of desktop entries.
    const QList<Case> cases{
        {QStringLiteral("/usr/bin/plenwick"), QStringLiteral("Exec=\"/usr/bin/plenwick\"")},
        {QStringLiteral("/opt/My Apps/plen%wick"), QStringLiteral("Exec=\"/opt/My Apps/plen%%wick\"")},
        {QStringLiteral("/opt/a\"b`c$d\\e/plenwick"),
         QStringLiteral("Exec=\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/plenwick\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable.toStdString());
        TempHome home; // the configuration folder does not exist yet: it is made
        AutostartLoginItem item(configHome(home), c.executable);
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
        item.registerItem();
        const QString path = configHome(home) + QStringLiteral("/autostart/com.plenwick.Plenwick.desktop");
        EXPECT_EQ(item.filePath(), path);
        // The whole file must be exactly these lines in this order, each ending in a newline, so
        // an extra key or a reordering fails.
        const QByteArray expected =
            "[Desktop Entry]\nType=Application\nName=Plenwick\nIcon=com.plenwick.Plenwick\n" + c.exec.toUtf8() + "\n";
        EXPECT_EQ(testkit::readBytes(path), expected);
        EXPECT_EQ(validate(path), QString());
        EXPECT_EQ(item.status(), LoginItem::Status::enabled);
        // Nothing but the entry is left beside it (the temporary file was renamed).
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("com.plenwick.Plenwick.desktop")});

        item.unregisterItem();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
        // Off when already off is no error.
        EXPECT_NO_THROW(item.unregisterItem());
    }
}

TEST(LoginItem, AnEntryUnderTheEarlierNameCountsAsOnAndGoesWhenTheItemIsWrittenOrTurnedOff)
{
    // The entry under the earlier name has no Icon line, yet the item still reads it as enabled.
    const QByteArray earlier = "[Desktop Entry]\nType=Application\nName=Plenwick\nExec=\"/usr/bin/plenwick\"\n";
    const QString earlierName = QStringLiteral(".config/autostart/plenwick.desktop");
    {
        TempHome home;
        home.write(earlierName, earlier);
        AutostartLoginItem item(configHome(home), QStringLiteral("/usr/bin/plenwick"));
        EXPECT_EQ(item.status(), LoginItem::Status::enabled);
        item.registerItem();
        // Written anew under the program's desktop id, and only there: never started twice.
        EXPECT_EQ(QDir(configHome(home) + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("com.plenwick.Plenwick.desktop")});
        EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    }
    {
        TempHome home;
        home.write(earlierName, earlier);
        AutostartLoginItem item(configHome(home), QStringLiteral("/usr/bin/plenwick"));
        // Unregistering without any earlier registerItem call still removes the entry under the
        // earlier name.
        item.unregisterItem();
        EXPECT_FALSE(QFileInfo::exists(home.abs(earlierName)));
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    }
}

TEST(LoginItem, AHiddenEntryIsOffAndAnAutostartFileInTheWayIsTheSystemsError)
{
    TempHome home;
    // Hidden=true marks an autostart entry as removed, so status reports notRegistered even though
    // the file exists.
    home.write(QStringLiteral(".config/autostart/com.plenwick.Plenwick.desktop"),
               "[Desktop Entry]\nType=Application\nName=Plenwick\nExec=plenwick\nHidden=true\n");
    AutostartLoginItem hidden(configHome(home), QStringLiteral("/usr/bin/plenwick"));
    EXPECT_EQ(hidden.status(), LoginItem::Status::notRegistered);

    TempHome blocked;
    // A regular file sits where the autostart folder must go, so creating the folder fails.
    blocked.write(QStringLiteral(".config/autostart"), "not a folder");
    AutostartLoginItem item(configHome(blocked), QStringLiteral("/usr/bin/plenwick"));
    // registerItem must throw LoginItemError whose description is the folder path followed by the
    // system's error text. Reaching ADD_FAILURE means it returned normally.
    try {
        item.registerItem();
        ADD_FAILURE() << "registered through a file";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(error.description(), configHome(blocked) + QStringLiteral("/autostart: Not a directory"));
    }
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST(LoginItem, TheStandardItemLivesInTheConfiguredFolderOrTheHomesConfig)
{
    TempHome home;
    // HOME points into the temporary home, so the fallback to HOME/.config also lands there.
    testkit::VariableScope homeVariable("HOME", QFile::encodeName(home.path()));
    {
        testkit::VariableScope config("XDG_CONFIG_HOME", QFile::encodeName(home.abs(QStringLiteral("elsewhere"))));
        EXPECT_EQ(AutostartLoginItem().filePath(),
                  home.abs(QStringLiteral("elsewhere/autostart/com.plenwick.Plenwick.desktop")));
    }
    // An empty XDG_CONFIG_HOME and a relative one are both ignored, as the XDG base directory
    // rules require, and HOME/.config is used instead.
    for (const QByteArray& unusable : {QByteArray(), QByteArray("relative/config")}) {
        testkit::VariableScope config("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(AutostartLoginItem().filePath(),
                  home.abs(QStringLiteral(".config/autostart/com.plenwick.Plenwick.desktop")));
    }
}

} // namespace
} // namespace plenwick
