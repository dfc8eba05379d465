// What a Linux user reads: sentences first written for another system name Linux's own parts,
// in each of the five languages.
#include "InterfaceStrings.h"
#include "InterfaceText.h"
#include "Model/DiskInfo.h"
#include "Model/UnreachableLocation.h"
#include "Support/CoreStrings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class LinuxWording : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = InterfaceStrings::language();
        CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    }
    void TearDown() override
    {
        InterfaceStrings::setLanguage(previous);
        CoreStrings::setApplicationCatalogues(QString());
    }

    std::optional<QString> previous;
    static inline const char* const languages[] = {"en", "pt-PT", "es", "fr", "de"};
};

TEST_F(LinuxWording, NoSentenceNamesWhatLinuxDoesNotHave)
{
    const QStringList fullDiskAccess{QStringLiteral("Full Disk Access"), QStringLiteral("Festplattenzugriff"),
                                     QStringLiteral("accès complet"), QStringLiteral("acceso completo"),
                                     QStringLiteral("acesso total")};
    struct Case {
        const char* key;
        QStringList foreign;
    };
    const Case cases[] = {
        {"Activity combines filesystem/Git timestamps and Spotlight last-used metadata when available; it is not proof "
         "that "
         "the project is closed.",
         {QStringLiteral("Spotlight")}},
        {"Full Disk Access is on", fullDiskAccess},
        {"Totals include every location Plenwick knows about.", fullDiskAccess},
        {"Choose File ▸ Put Back to return them. Emptying the Trash is what frees the space.",
         {QStringLiteral("Put Back"), QStringLiteral("▸")}},
        {"Developer storage, explained. Scans and history stay on this Mac.\n\nProvided without warranty. You choose "
         "what "
         "is removed — keep a backup you trust. See TERMS.md.",
         {QStringLiteral(".md"), QStringLiteral("Mac")}},
    };
    for (const char* language : languages) {
        InterfaceStrings::setLanguage(QString::fromLatin1(language));
        for (const Case& c : cases) {
            const QString shown = InterfaceStrings::localized(QString::fromUtf8(c.key));
            SCOPED_TRACE(std::string(language) + ": " + shown.toStdString());
            EXPECT_NE(shown, QString::fromUtf8(c.key));
            for (const QString& word : c.foreign)
                EXPECT_FALSE(shown.contains(word)) << word.toStdString();
        }
    }
}

// A folder the account cannot read is the account's rights, not a permission of the program:
// the partial scan's remedy sends no one looking for Full Disk Access.
TEST_F(LinuxWording, AnUnreadableFoldersRemedyIsAboutTheAccountsRights)
{
    const UnreachableLocation location(QStringLiteral("/home/dana/private"),
                                       UnreachableLocation::Reason::permissionDenied,
                                       QStringLiteral(
                                           "Check folder permissions or grant Full Disk Access, then scan again."));
    const QStringList foreign{QStringLiteral("Full Disk Access"), QStringLiteral("Festplattenzugriff"),
                              QStringLiteral("accès complet"), QStringLiteral("acceso completo"),
                              QStringLiteral("acesso total")};
    // In the order of `languages`.
    const QStringList account{QStringLiteral("account"), QStringLiteral("conta"), QStringLiteral("cuenta"),
                              QStringLiteral("compte"), QStringLiteral("Konto")};
    for (qsizetype i = 0; i < qsizetype(std::size(languages)); ++i) {
        CoreStrings::setOverrideLanguage(QString::fromLatin1(languages[i]));
        const QString shown = location.remedy();
        SCOPED_TRACE(std::string(languages[i]) + ": " + shown.toStdString());
        for (const QString& word : foreign)
            EXPECT_FALSE(shown.contains(word)) << word.toStdString();
        EXPECT_TRUE(shown.contains(account.at(i)));
    }
    CoreStrings::setOverrideLanguage(std::nullopt);
}

// The account that owns a file, or may read or write it, is one word a language, wherever a
// sentence speaks of it ("account", or a file's owner as "another user"): never the word for a
// person using the program in one sentence and the account in the next.
TEST_F(LinuxWording, AnAccountIsOneWordALanguage)
{
    const struct {
        const char* language;
        const char* account;
        const char* person; // a pattern
    } words[] = {
        {"pt-PT", "conta", "utilizador"},
        {"es", "cuenta", "usuario"},
        {"fr", "compte", "utilisateur"},
        {"de", "Konto", "Benutzer(?!ordner|-)|Benutzerkonto"},
    };
    const QRegularExpression speaksOfAnAccount(QStringLiteral("\\baccount\\b|another user"));
    for (const auto& w : words) {
        const QRegularExpression person(QString::fromUtf8(w.person), QRegularExpression::CaseInsensitiveOption);
        int found = 0;
        for (const char* side : {":/InterfaceStrings/", ":/strings/"}) {
            QFile file(QString::fromLatin1(side) + QString::fromLatin1(w.language) + QStringLiteral(".json"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QJsonObject catalogue = QJsonDocument::fromJson(file.readAll()).object();
            for (auto it = catalogue.begin(); it != catalogue.end(); ++it) {
                // The account another program signs in to is another thing.
                if (!speaksOfAnAccount.match(it.key()).hasMatch() || !it.value().isString()
                    || it.key().contains(QStringLiteral("GitHub")))
                    continue;
                const QString shown = it.value().toString();
                SCOPED_TRACE(std::string(w.language) + ": " + shown.toStdString());
                EXPECT_TRUE(shown.contains(QString::fromUtf8(w.account), Qt::CaseInsensitive));
                EXPECT_FALSE(person.match(shown).hasMatch());
                ++found;
            }
        }
        EXPECT_GE(found, 8) << w.language;
    }
}

TEST_F(LinuxWording, FrenchCallsTheProgramsSettingsParametres)
{
    for (const char* catalogue : {":/InterfaceStrings/fr.json", ":/strings/fr.json"}) {
        QFile file(QString::fromLatin1(catalogue));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << catalogue;
        EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("églage"), Qt::CaseInsensitive))
            << catalogue;
    }
    InterfaceStrings::setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Settings")), QStringLiteral("Paramètres"));
    CoreStrings::setOverrideLanguage(QStringLiteral("fr"));
    EXPECT_EQ(CoreStrings::localized(QStringLiteral("Settings")), QStringLiteral("Paramètres"));
    CoreStrings::setOverrideLanguage(std::nullopt);
}

// The sidebar's heading names the computer with the word every Spanish sentence uses for it, and
// the volume without a name under it is the system's disk; the leftovers sentence names the
// application after the folders, as a Spanish sentence with the subject after its verb does, and
// agrees with it.
TEST_F(LinuxWording, SpanishNamesTheComputerOneWay)
{
    for (const char* catalogue : {":/InterfaceStrings/es.json", ":/strings/es.json"}) {
        QFile file(QString::fromLatin1(catalogue));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << catalogue;
        const QString words = QString::fromUtf8(file.readAll());
        for (const QString& other :
             {QStringLiteral("equipo"), QStringLiteral("computadora"), QStringLiteral("máquina")})
            EXPECT_FALSE(words.contains(other, Qt::CaseInsensitive)) << catalogue << ": " << other.toStdString();
    }
    InterfaceStrings::setLanguage(QStringLiteral("es"));
    EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Machine")), QStringLiteral("Ordenador"));
    CoreStrings::setOverrideLanguage(QStringLiteral("es"));
    EXPECT_EQ(CoreStrings::localized(QStringLiteral("Macintosh HD")), QStringLiteral("Disco del sistema"));
    EXPECT_EQ(CoreStrings::localizedf(QStringLiteral("Files left in %@ by %@, which is not installed on this Mac. "
                                                     "Removing an application does not remove these."),
                                      QStringLiteral("Caches, Logs"), QStringLiteral("Sketch")),
              QStringLiteral("Archivos que dejó en Caches, Logs la aplicación Sketch, que no está instalada en este "
                             "ordenador. Eliminar una aplicación no elimina estos archivos."));
    CoreStrings::setOverrideLanguage(std::nullopt);
}

// French names the computer as every French sentence does, in the sidebar's heading too, and the
// volume without a name as the system's disk.
TEST_F(LinuxWording, FrenchNamesTheComputerOneWay)
{
    InterfaceStrings::setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Machine")), QStringLiteral("Ordinateur"));
    CoreStrings::setOverrideLanguage(QStringLiteral("fr"));
    EXPECT_EQ(CoreStrings::localized(QStringLiteral("Macintosh HD")), QString::fromUtf8("Disque système"));
    CoreStrings::setOverrideLanguage(std::nullopt);
}

// The sidebar shows its heading and, at its foot, the scanned volume's name, both in capitals: a
// volume without a name of its own is never called by the heading's word, so no label shows twice.
TEST_F(LinuxWording, TheSidebarsHeadingAndTheUnnamedVolumeReadApart)
{
    // In the order of `languages`.
    const char* const volumes[] = {"Computer", "Disco do sistema", "Disco del sistema", "Disque système",
                                   "Systemdatenträger"};
    for (qsizetype i = 0; i < qsizetype(std::size(languages)); ++i) {
        const QString language = QString::fromLatin1(languages[i]);
        SCOPED_TRACE(languages[i]);
        InterfaceStrings::setLanguage(language);
        CoreStrings::setOverrideLanguage(language);
        const QString volume = DiskInfo::make(std::nullopt, 0, 0).displayName();
        EXPECT_EQ(volume, QString::fromUtf8(volumes[i]));
        EXPECT_NE(volume.toUpper(), InterfaceStrings::localized(QStringLiteral("Machine")).toUpper());
    }
    CoreStrings::setOverrideLanguage(std::nullopt);
}

// The volume without a name of its own is labelled, not named ("Computer", "Systemdatenträger"),
// so the done sheet's free space reads as a label's figure, not as a name that "now shows" it.
TEST_F(LinuxWording, TheDoneSheetGivesTheVolumesFreeSpaceAfterItsLabel)
{
    struct Case {
        const char* language;
        const char* amount;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "84.8 GB", "Computer: 84.8 GB free now."},
        {"de", "84,8 GB", "Systemdatenträger: jetzt 84,8 GB frei."},
    };
    for (const Case& c : cases) {
        InterfaceStrings::setLanguage(QString::fromLatin1(c.language));
        CoreStrings::setOverrideLanguage(QString::fromLatin1(c.language));
        const QString volume = CoreStrings::localized(QStringLiteral("Macintosh HD"));
        EXPECT_EQ(text(QStringLiteral("%@ now shows %@ free."), {volume, QString::fromUtf8(c.amount)}),
                  QString::fromUtf8(c.expected))
            << c.language;
    }
    CoreStrings::setOverrideLanguage(std::nullopt);
}

} // namespace
} // namespace plenwick
