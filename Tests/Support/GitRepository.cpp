/*
 * Runs the system git as a child process for test fixtures, each call building a fresh environment
 * from fixtureEnvironment with the stored home. git() turns a non-zero exit, a crash or a timeout
 * into a non-fatal gtest failure and still returns whatever stdout it captured. status() only
 * returns the exit code, with -1 for a timeout or crash. init, initBare and commitAll are short
 * sequences of git() calls, so their failures surface the same way.
 */
#include "GitRepository.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace plenwick::testkit {

namespace {

QProcessEnvironment fixtureEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every inherited GIT_ variable is dropped first, so settings from the shell that runs the
    // tests (GIT_DIR, for one) cannot redirect the fixture commands; the inserts below then add
    // back only fixed values.
    for (const QString& key : env.keys()) {
        if (key.startsWith(QStringLiteral("GIT_")))
            env.remove(key);
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // With the global file pointed at /dev/null and the system file off, git reads only the
    // repository's own config, whatever the home holds.
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test Author"));
    env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("author@example.invalid"));
    env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test Author"));
    env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("author@example.invalid"));
    // Fixed author and committer identities and dates make a commit's hash depend only on its
    // tree, parents and message, so it repeats across runs.
    env.insert(QStringLiteral("GIT_AUTHOR_DATE"), QStringLiteral("2024-01-01T12:00:00Z"));
    env.insert(QStringLiteral("GIT_COMMITTER_DATE"), QStringLiteral("2024-01-01T12:00:00Z"));
    return env;
}

} // namespace

GitRepository::GitRepository(const QString& home) : m_home(home) {}

int GitRepository::status(const QString& directory, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(fixtureEnvironment(m_home));
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral("git"), arguments);
    // waitForFinished gives false after 30 seconds or when git could not start; that case and a
    // crash both return -1, which no real exit code equals.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString GitRepository::git(const QString& directory, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(fixtureEnvironment(m_home));
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral("git"), arguments);
    const bool finished = process.waitForFinished(30000);
    // stdout is read before the check, so a failed command still returns what it printed; the test
    // goes on with that output after the failure is recorded.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "git " << arguments.join(u' ').toStdString() << " in " << directory.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
    }
    return out;
}

void GitRepository::init(const QString& directory) const
{
    // mkpath creates missing parents and succeeds when the folder already exists.
    QDir().mkpath(directory);
    // Naming the branch keeps the tests independent of git's default branch name, which the
    // isolated configuration never sets.
    git(directory, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
}

void GitRepository::initBare(const QString& directory) const
{
    QDir().mkpath(directory);
    git(directory,
        {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"),
         QStringLiteral("main")});
}

void GitRepository::commitAll(const QString& directory, const QString& message) const
{
    // add -A stages deletions too, and --allow-empty lets the commit succeed with nothing staged,
    // so each successful call adds exactly one commit.
    git(directory, {QStringLiteral("add"), QStringLiteral("-A")});
    git(directory,
        {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
         message});
}

} // namespace plenwick::testkit
