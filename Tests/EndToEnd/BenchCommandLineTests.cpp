// The benchmark and check programs of bench/ read their command line one way: "--help" prints
// the usage on standard output and ends with 0, needing no display; an option they do not take
// prints one line naming it and the usage on standard error and ends with 2, running nothing.
// And the README lists every one of them.
#include "Support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// `program` started with `arguments` as from a terminal without a display, in a home of its own.
Outcome run(const QString& program, const QStringList& arguments, const QString& home)
{
    const plenwick::testkit::ProgramRun run = plenwick::testkit::runWithoutDisplay(program, arguments, home);
    return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

QStringList programs()
{
    QStringList all = QStringLiteral(PLENWICK_BENCH_PROGRAMS).split(u':', Qt::SkipEmptyParts);
    for (const char* script : {"make-fixture-home", "check-linux-locations", "plenwick-duplicates-live-bench",
                               "plenwick-settings-live-bench"})
        all.append(QStringLiteral(PLENWICK_SOURCE_DIR "/bench/") + QLatin1String(script));
    return all;
}

TEST(BenchCommandLine, EveryProgramAnswersHelpAndRefusesAnOptionItDoesNotTake)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QStringList all = programs();
    ASSERT_GE(all.size(), 18);
    for (const QString& program : all) {
        const QString name = QFileInfo(program).fileName();
        SCOPED_TRACE(name.toStdString());

        const Outcome help = run(program, {QStringLiteral("--help")}, home.path());
        EXPECT_EQ(help.status, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: "))) << help.out.toStdString();
        EXPECT_TRUE(help.out.section(u'\n', 0, 0).contains(name)) << help.out.toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

        // After a value the program would take: the unknown option is found wherever it stands.
        const Outcome unknown = run(program, {QStringLiteral("--bogus"), QStringLiteral("value")}, home.path());
        EXPECT_EQ(unknown.status, 2);
        EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.toStdString();
        EXPECT_EQ(unknown.err.section(u'\n', 0, 0), name + QStringLiteral(": unknown option \"--bogus\""))
            << unknown.err.toStdString();
        EXPECT_EQ(unknown.err.section(u'\n', 1), help.out);
    }
    // Nothing was run: the home holds nothing new.
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(BenchCommandLine, TheReadmeListsEveryProgram)
{
    QFile readme(QStringLiteral(PLENWICK_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    for (const QString& program : programs()) {
        QString listed = QFileInfo(program).fileName();
        if (program.startsWith(QStringLiteral(PLENWICK_SOURCE_DIR "/bench/")))
            listed.prepend(QStringLiteral("bench/"));
        EXPECT_TRUE(text.contains(u'`' + listed + u' ') || text.contains(u'`' + listed + u'`')) << listed.toStdString();
    }
}

} // namespace
