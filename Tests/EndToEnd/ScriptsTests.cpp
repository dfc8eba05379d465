// The two commands of the README, run with stand-ins for CMake, CTest, the package query and
// the program on the search path: `scripts/run` builds only what the program needs before it
// opens it, `scripts/test` builds everything before it runs the tests.
#include <QDir>
#include <QFile>
#include <QProcess>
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
                                   Stand{QStringLiteral("dpkg-query"), "printf 'install ok installed'\n"}})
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

    // Runs scripts/`name` and returns the stand-ins' calls, one line each.
    QStringList run(const QString& name, const QStringList& arguments = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), tools + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("PLENWICK_BUILD_DIR"), build);
        environment.insert(QStringLiteral("CALLS"), log);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PLENWICK_SOURCE_DIR "/scripts/") + name, arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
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

TEST_F(Scripts, TestBuildsEverythingBeforeRunningTheTests)
{
    const QStringList calls = run(QStringLiteral("test"));
    const QStringList built = builds(calls);
    ASSERT_EQ(built.size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_FALSE(built.first().contains(QStringLiteral("--target"))) << built.first().toStdString();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("ctest "))) << calls.last().toStdString();
}

} // namespace
