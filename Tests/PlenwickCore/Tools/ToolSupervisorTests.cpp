#include "Tools/ToolSupervisor.h"

#include "Support/GitRepository.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

QString supervisorBesideTests()
{
    return QFileInfo(testkit::driverPath()).absolutePath() + s("/plenwick-tool-supervisor");
}

bool copyProgram(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    return ::chmod(QFile::encodeName(to).constData(), 0755) == 0;
}

// An installation of the test driver in a folder of its own: the program in "bin", and the
// supervisor where each case puts it (or nowhere), so the driver finds it as an installed
// program would.
class Installation {
public:
    Installation() { QDir().mkpath(bin()); }
    QString bin() const { return m_root.path() + s("/bin"); }
    QString driver() const { return bin() + s("/plenwick-test-driver"); }
    QString root() const { return m_root.path(); }

    // Git reads the configuration of `home`, never the real one.
    testkit::ProgramOutput run(const QStringList& arguments, const QString& home) const
    {
        return testkit::runProgram(driver(), arguments, {s("HOME=") + home});
    }

private:
    QTemporaryDir m_root{testkit::trustedScratchFolder() + s("/installation-XXXXXX")};
};

} // namespace

TEST(ToolSupervisorTests, TheTestsFindTheSupervisorBesideThemselves)
{
    const std::optional<std::string>& found = ToolSupervisor::installedSupervisor();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(QString::fromStdString(*found), supervisorBesideTests());
    EXPECT_EQ(ToolSupervisor::expectedPath(), supervisorBesideTests());
}

// The supervisor is taken from beside the program or from the helper folder an install puts
// beside its bin folder, and only when the user can trust it. Anywhere else, or untrusted, it is
// missing: no tool runs, and every road that needs one says so in one sentence naming it (the
// projects' Git evidence included, which would otherwise ask for another scan).
TEST(ToolSupervisorTests, FoundOnlyBesideTheProgramOrInItsHelperFolderAndOnlyWhenTrusted)
{
    testkit::TempHome home;
    testkit::GitRepository git(home.path());
    const QString project = home.dir(s("Developer/app"));
    git.init(project);
    home.write(s("Developer/app/README.md"), "hello\n");
    git.commitAll(project, s("first"));

    const struct Case {
        const char* what;
        std::function<QString(const Installation&)> place; // where the supervisor goes; empty for nowhere
        std::function<void(const QString&)> spoil;         // what happens to it then
        bool found;
    } cases[] = {
        {"beside the program",
         [](const Installation& i) { return i.bin() + s("/plenwick-tool-supervisor"); },
         {},
         true},
        {"in the installed helper folder",
         [](const Installation& i) { return i.root() + s("/libexec/plenwick/plenwick-tool-supervisor"); },
         {},
         true},
        {"missing", [](const Installation&) { return QString(); }, {}, false},
        {"in another folder",
         [](const Installation& i) { return i.root() + s("/lib/plenwick-tool-supervisor"); },
         {},
         false},
        {"owned by another account", [](const Installation& i) { return i.bin() + s("/plenwick-tool-supervisor"); },
         [](const QString& path) {
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), testkit::kNobody, testkit::kNobody), 0);
         },
         false},
        {"writable by its group", [](const Installation& i) { return i.bin() + s("/plenwick-tool-supervisor"); },
         [](const QString& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0775), 0); }, false},
        {"in a folder others may write to",
         [](const Installation& i) { return i.root() + s("/libexec/plenwick/plenwick-tool-supervisor"); },
         [](const QString& path) {
             ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), 01777), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        Installation installation;
        ASSERT_TRUE(copyProgram(testkit::driverPath(), installation.driver())) << c.what;
        const QString place = c.place(installation);
        if (!place.isEmpty()) {
            ASSERT_TRUE(copyProgram(supervisorBesideTests(), place)) << c.what;
            if (c.spoil)
                c.spoil(place);
        }

        const testkit::ProgramOutput found = installation.run({s("supervisor")}, home.path());
        EXPECT_EQ(found.out.trimmed(), c.found ? QFile::encodeName(place) : QByteArray("none")) << c.what;

        const testkit::ProgramOutput ran = installation.run({s("run"), s("/bin/echo"), s("ran")}, home.path());
        const testkit::ProgramOutput inspected = installation.run({s("inspect-project"), project}, home.path());
        if (c.found) {
            EXPECT_EQ(ran.out, QByteArray("ok 0\nran\n\n")) << c.what;
            EXPECT_FALSE(inspected.out.contains("plenwick-tool-supervisor")) << c.what;
            continue;
        }
        // The driver speaks the language of its environment; the sentence names the helper in each.
        EXPECT_TRUE(ran.out.startsWith("error\n") && ran.out.contains("(plenwick-tool-supervisor)"))
            << c.what << ": " << ran.out.toStdString();
        EXPECT_TRUE(inspected.out.startsWith("inspected\n")) << c.what << ": " << inspected.out.toStdString();
        EXPECT_TRUE(inspected.out.contains("(plenwick-tool-supervisor)"))
            << c.what << ": " << inspected.out.toStdString();
        EXPECT_FALSE(inspected.out.contains("Git inspection could not finish"))
            << c.what << ": " << inspected.out.toStdString();
    }
}

// Whether the user can trust the supervisor is asked again at each start, not only when it was
// first found: one a group may change since the last start is not started again.
TEST(ToolSupervisorTests, EachStartAsksAgainWhetherTheSupervisorCanBeTrusted)
{
    testkit::TempHome home;
    Installation installation;
    ASSERT_TRUE(copyProgram(testkit::driverPath(), installation.driver()));
    const QString supervisor = installation.bin() + s("/plenwick-tool-supervisor");
    ASSERT_TRUE(copyProgram(supervisorBesideTests(), supervisor));
    const QString spoiled = home.abs(s("spoiled"));

    QProcess driver;
    driver.setProcessEnvironment(
        testkit::environmentOf({s("HOME=") + home.path()}, {}, QProcessEnvironment::systemEnvironment()));
    driver.start(installation.driver(), {s("run-again"), spoiled, s("/bin/echo"), s("ran")});
    QByteArray out;
    while (!out.contains("ran\n\n") && driver.waitForReadyRead(30000))
        out += driver.readAllStandardOutput();
    ASSERT_EQ(out, QByteArray("ok 0\nran\n\n"));

    ASSERT_EQ(::chmod(QFile::encodeName(supervisor).constData(), 0775), 0);
    QFile signal(spoiled);
    ASSERT_TRUE(signal.open(QIODevice::WriteOnly));
    signal.close();
    ASSERT_TRUE(driver.waitForFinished(30000));
    const QByteArray again = driver.readAllStandardOutput();
    EXPECT_TRUE(again.startsWith("error\n") && again.contains("(plenwick-tool-supervisor)")) << again.toStdString();
}

TEST(ToolSupervisorTests, NothingButAnAbsoluteProgramFolderIsSearched)
{
    EXPECT_FALSE(ToolSupervisor::supervisorFor(std::string()));
    EXPECT_FALSE(ToolSupervisor::supervisorFor("bin"));
    EXPECT_EQ(ToolSupervisor::supervisorFor(
                  QFile::encodeName(QFileInfo(testkit::driverPath()).absolutePath()).toStdString()),
              std::optional<std::string>(QFile::encodeName(supervisorBesideTests()).toStdString()));
}

} // namespace plenwick
