// The commands of the README, run with stand-ins for CMake, CTest, the package query and the
// program on the search path: `scripts/run` builds only what the program needs before it opens
// it, `scripts/test` builds everything before it runs the tests, `scripts/snapshot` installs
// what is missing and builds the program before it draws, and `scripts/build` takes every
// processor unless told fewer. And the README's test commands work from the repository's root.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Stand {
    QString name;
    QByteArray script;
};

class Scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        tools = folder.filePath(QStringLiteral("tools"));
        build = folder.filePath(QStringLiteral("build"));
        log = folder.filePath(QStringLiteral("calls.log"));
        QDir().mkpath(tools);
        QDir().mkpath(build + QStringLiteral("/bin"));
        // Each stand-in writes one line: its name and its arguments.
        const QByteArray record = "printf '%s' \"$(basename \"$0\")\" >>\"$CALLS\"; printf ' %s' \"$@\" >>\"$CALLS\"; "
                                  "echo >>\"$CALLS\"\n";
        for (const Stand& stand : {Stand{QStringLiteral("cmake"), record}, Stand{QStringLiteral("ctest"), record},
                                   Stand{QStringLiteral("dpkg-query"), record + "printf 'install ok installed'\n"}})
            write(tools + u'/' + stand.name, "#!/bin/sh\n" + stand.script);
        write(build + QStringLiteral("/bin/plenwick"), "#!/bin/sh\n" + record);
    }

    static void write(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs scripts/`name`, which is to end with `status`, in the environment with `variables`
    // added (an empty value removes one), and returns the stand-ins' calls, one line each.
    QStringList run(const QString& name, const QStringList& arguments = {},
                    const QList<std::pair<QString, QString>>& variables = {}, int status = 0)
    {
        QFile::remove(log);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), tools + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("PLENWICK_BUILD_DIR"), build);
        environment.insert(QStringLiteral("CALLS"), log);
        for (const QString& variable :
             {QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"), QStringLiteral("CTEST_PARALLEL_LEVEL")})
            environment.remove(variable);
        for (const auto& [variable, value] : variables) {
            if (value.isEmpty())
                environment.remove(variable);
            else
                environment.insert(variable, value);
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PLENWICK_SOURCE_DIR "/scripts/") + name, arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), status) << process.readAllStandardError().toStdString();
        QFile calls(log);
        if (!calls.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;
    QString tools;
    QString build;
    QString log;
};

QStringList builds(const QStringList& calls)
{
    QStringList found;
    for (const QString& call : calls) {
        if (call.startsWith(QStringLiteral("cmake --build ")))
            found.append(call);
    }
    return found;
}

TEST_F(Scripts, RunBuildsOnlyTheProgramBeforeOpeningIt)
{
    const QStringList calls = run(QStringLiteral("run"), {QStringLiteral("--demo-data")});
    const QStringList built = builds(calls);
    ASSERT_EQ(built.size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(built.first().endsWith(QStringLiteral(" --target plenwick"))) << built.first().toStdString();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), QStringLiteral("plenwick --demo-data"));
}

TEST_F(Scripts, SnapshotInstallsWhatIsMissingAndBuildsTheProgramBeforeItDraws)
{
    const QString pictures = folder.filePath(QStringLiteral("pictures"));
    QStringList calls = run(QStringLiteral("snapshot"), {pictures});
    const qsizetype setup = calls.indexOf(QRegularExpression(QStringLiteral("dpkg-query .*")));
    const QStringList built = builds(calls);
    ASSERT_EQ(built.size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(built.first().endsWith(QStringLiteral(" --target plenwick"))) << built.first().toStdString();
    EXPECT_GE(setup, 0) << calls.join(u'\n').toStdString();
    EXPECT_LT(setup, calls.indexOf(built.first()));
    EXPECT_EQ(calls.last(), QStringLiteral("plenwick --demo-data --snapshot ") + pictures);

    // Without the build, it draws with what is there and installs nothing.
    calls = run(QStringLiteral("snapshot"), {QStringLiteral("--no-build"), pictures});
    EXPECT_EQ(calls, QStringList{QStringLiteral("plenwick --demo-data --snapshot ") + pictures});
}

TEST_F(Scripts, BuildTakesEveryProcessorUnlessToldFewer)
{
    QProcess nproc;
    nproc.start(QStringLiteral("nproc"));
    ASSERT_TRUE(nproc.waitForFinished());
    const QString every = QString::fromUtf8(nproc.readAllStandardOutput()).trimmed();
    struct Case {
        const char* name;
        QStringList arguments;
        QList<std::pair<QString, QString>> variables;
        QString expected; // the build's call after "cmake --build <build> "; none: refused
    };
    const QString level = QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL");
    const Case cases[] = {
        {"every processor", {}, {}, QStringLiteral("--parallel ") + every},
        {"the environment's level",
         {QStringLiteral("plenwick")},
         {{level, QStringLiteral("2")}},
         QStringLiteral("--parallel 2 --target plenwick")},
        {"-j N over the environment",
         {QStringLiteral("-j"), QStringLiteral("3"), QStringLiteral("plenwick")},
         {{level, QStringLiteral("2")}},
         QStringLiteral("--parallel 3 --target plenwick")},
        {"-jN", {QStringLiteral("-j1")}, {}, QStringLiteral("--parallel 1")},
        {"no jobs at all", {QStringLiteral("-j0")}, {}, {}},
        {"not a number", {}, {{level, QStringLiteral("many")}}, {}},
        {"an unknown option", {QStringLiteral("--fast")}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList calls = run(QStringLiteral("build"), c.arguments, c.variables, c.expected.isEmpty() ? 2 : 0);
        const QStringList built = builds(calls);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(calls.isEmpty()) << calls.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(built.size(), 1) << calls.join(u'\n').toStdString();
        EXPECT_EQ(built.first(), QStringLiteral("cmake --build ") + build + u' ' + c.expected);
    }
    // The commands that build pass the level on.
    const QStringList calls = run(QStringLiteral("test"), {}, {{level, QStringLiteral("2")}});
    ASSERT_EQ(builds(calls).size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_TRUE(builds(calls).first().endsWith(QStringLiteral(" --parallel 2")));
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("ctest --output-on-failure --parallel 2")))
        << calls.last().toStdString();
}

TEST_F(Scripts, TestBuildsEverythingBeforeRunningTheTests)
{
    const QStringList calls = run(QStringLiteral("test"));
    const QStringList built = builds(calls);
    ASSERT_EQ(built.size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_FALSE(built.first().contains(QStringLiteral("--target"))) << built.first().toStdString();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("ctest "))) << calls.last().toStdString();
}

// A `ctest` line run from the repository's root, where the README's other commands run, finds
// no tests and ends with 0 unless it names the build folder; read as a pass, it hides them all.
TEST(Readme, EveryTestCommandNamesTheBuildFolder)
{
    QFile readme(QStringLiteral(PLENWICK_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QRegularExpression command(QStringLiteral("`(ctest [^`]*)`"));
    int found = 0;
    for (auto match = command.globalMatch(text); match.hasNext(); ++found) {
        const QString line = match.next().captured(1);
        EXPECT_TRUE(line.startsWith(QStringLiteral("ctest --test-dir build "))) << line.toStdString();
    }
    EXPECT_GE(found, 3);
}

} // namespace
