#pragma once
// Builds real Git repositories for tests with the system git: a fixed author identity and
// dates, HOME set to the test's temporary home and no global or system configuration, so the
// fixture commands never read or write the user's own Git settings.

#include <QString>
#include <QStringList>

namespace plenwick::testkit {

class GitRepository {
public:
    // Fixture commands run with `home` as their home folder.
    explicit GitRepository(const QString& home);

    // Runs git in `directory`; records a test failure when it exits non-zero. Returns stdout.
    QString git(const QString& directory, const QStringList& arguments) const;
    // Exit status of git in `directory`, without failing the test.
    int status(const QString& directory, const QStringList& arguments) const;

    // A new repository at `directory` (created) on branch "main".
    void init(const QString& directory) const;
    // A bare repository at `directory`.
    void initBare(const QString& directory) const;
    // Stages everything and commits it with `message`.
    void commitAll(const QString& directory, const QString& message) const;

private:
    QString m_home;
};

} // namespace plenwick::testkit
