/*
 * Finds and explains relations between scanned projects. `related` works out each project's Traits
 * once, then `basesOf` tests every unordered pair with checks in rank order and keeps the first
 * that holds, as a pair of mirrored bases. Each project's list is then sorted by rank and by the
 * other project's name. The name and remote helpers below feed the traits, and the two word tables
 * are function-local statics shared by every call.
 */
#include "Projects/ProjectRelations.h"

#include <algorithm>

#include "Support/CoreStrings.h"
#include "Support/Graphemes.h"
#include "Support/RemoteURL.h"
#include "Support/TextMarker.h"
#include "Support/TextTrim.h"

namespace plenwick {

int ProjectRelation::Basis::rank() const
{
    switch (kind) {
    case Kind::sharedRemote:
        return 0;
    case Kind::sameDeclaredName:
        return 1;
    case Kind::sameFolderName:
        return 2;
    case Kind::variantOf:
    case Kind::hasVariant:
        return 3;
    case Kind::sharedStem:
        return 4;
    }
    // Reached only for a value outside the enumerators; it is ranked with the weakest basis.
    return 4;
}

QString ProjectRelation::headline() const
{
    return CoreStrings::localized(isProven() ? PLENWICK_TEXT("Same repository") : PLENWICK_TEXT("Possibly related"));
}

QString ProjectRelation::evidence() const
{
    using Kind = Basis::Kind;
    switch (basis.kind) {
    case Kind::sharedRemote:
        return CoreStrings::localizedf(QStringLiteral("Checks out the same repository as %@ (%@)"), otherName,
                                       basis.value);
    case Kind::sameDeclaredName:
        return CoreStrings::localizedf(QStringLiteral("Declares the same name as %@ (%@)"), otherName, basis.value);
    case Kind::sameFolderName:
        return CoreStrings::localizedf(QStringLiteral("Another folder is also called %@"), basis.value);
    case Kind::variantOf:
        return CoreStrings::localizedf(QStringLiteral("Named like a variant of %@"), basis.value);
    case Kind::hasVariant:
        return CoreStrings::localizedf(QStringLiteral("%@ is named like a copy of this one"), basis.value);
    case Kind::sharedStem:
        return CoreStrings::localizedf(QStringLiteral("Named like %@, from the same stem %@"), otherName, basis.value);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

namespace ProjectRelations {

namespace {

using Kind = ProjectRelation::Basis::Kind;

QList<char32_t> scalars(const QString& text)
{
    QList<char32_t> out;
    // Works on Unicode scalar values, so a character outside the Basic Multilingual Plane counts
    // as one, not as two UTF-16 units.
    for (const char32_t c : text.toUcs4())
        out.append(c);
    return out;
}

bool isLetter(char32_t c)
{
    return QChar::isLetter(c);
}
bool isNumeric(char32_t c)
{
    return QChar::isNumber(c);
}

bool hasLetter(const QString& text)
{
    const QList<char32_t> all = scalars(text);
    return std::any_of(all.begin(), all.end(), isLetter);
}

bool allNumeric(const QString& text)
{
    const QList<char32_t> all = scalars(text);
    // An empty text is not numeric, so an empty token is never a variant number.
    return !all.isEmpty() && std::all_of(all.begin(), all.end(), isNumeric);
}

QStringList pieces(const QString& name)
{
    // Empty pieces are dropped: "a--b-" gives "a" and "b".
    return name.split(u'-', Qt::SkipEmptyParts);
}

QSet<QString> canonicalRemotes(const Project& project)
{
    QSet<QString> out;
    // A project without a safety audit has no stored Git evidence, so it can never share a remote.
    if (!project.safety)
        return out;
    for (const QString& url : project.safety->git.remoteURLs)
        out.insert(canonicalRemote(url));
    return out;
}

} // namespace

const QSet<QString>& generic()
{
    static const QSet<QString> words = {
        QStringLiteral("app"),        QStringLiteral("api"),     QStringLiteral("web"),      QStringLiteral("www"),
        QStringLiteral("src"),        QStringLiteral("test"),    QStringLiteral("tests"),    QStringLiteral("demo"),
        QStringLiteral("site"),       QStringLiteral("server"),  QStringLiteral("client"),   QStringLiteral("core"),
        QStringLiteral("main"),       QStringLiteral("lib"),     QStringLiteral("docs"),     QStringLiteral("example"),
        QStringLiteral("examples"),   QStringLiteral("project"), QStringLiteral("untitled"), QStringLiteral("new"),
        QStringLiteral("temp"),       QStringLiteral("tmp"),     QStringLiteral("sandbox"),  QStringLiteral("scratch"),
        QStringLiteral("playground"),
    };
    return words;
}

const QSet<QString>& variantWords()
{
    static const QSet<QString> words = {
        QStringLiteral("copy"),   QStringLiteral("copie"),    QStringLiteral("copia"), QString::fromUtf8("cópia"),
        QStringLiteral("kopie"),  QStringLiteral("kopia"),    QStringLiteral("new"),   QStringLiteral("old"),
        QStringLiteral("orig"),   QStringLiteral("original"), QStringLiteral("final"), QStringLiteral("latest"),
        QStringLiteral("backup"), QStringLiteral("bak"),      QStringLiteral("temp"),  QStringLiteral("tmp"),
        QStringLiteral("draft"),  QStringLiteral("wip"),
    };
    return words;
}

QString normalForm(const QString& name)
{
    QString text = name.toLower();
    for (QChar& c : text) {
        if (c == u'_' || c == u' ' || c == QChar(0x2014))
            c = u'-';
    }
    // Splitting and rejoining collapses runs of "-" and trims them at both ends: "My_Tool — 2"
    // becomes "my-tool---2" and then "my-tool-2".
    return pieces(text).join(u'-');
}

bool isDistinctive(const QString& name)
{
    const QString normal = normalForm(name);
    // Counted in graphemes, so a name like "abc" or three accented letters is too short whatever
    // its UTF-16 length.
    if (Graphemes::split(normal).size() < 4)
        return false;
    if (!hasLetter(normal))
        return false;
    if (generic().contains(normal))
        return false;
    const QStringList parts = normal.split(u'-');
    if (parts.size() < 2)
        return true;
    // A name of several parts needs one part that is neither generic nor all digits: "test-app"
    // and "web-2024" fail, "tool-app" passes.
    return std::any_of(parts.begin(), parts.end(),
                       [](const QString& part) { return !generic().contains(part) && !allNumeric(part); });
}

bool isVariantToken(const QString& token)
{
    if (variantWords().contains(token))
        return true;
    if (allNumeric(token))
        return true;
    // "v3" passes; "v" alone has too few graphemes and "vx" is not numeric after the "v".
    if (token.startsWith(u'v') && Graphemes::split(token).size() >= 2 && allNumeric(token.mid(1)))
        return true;
    const QStringList parts = pieces(token);
    // A word and a number together, as in "backup-2"; three pieces such as "copy-of-2" do not
    // count.
    return parts.size() == 2 && variantWords().contains(parts.at(0)) && allNumeric(parts.at(1));
}

QString strippingVariantSuffixes(const QString& name)
{
    QStringList parts = pieces(name);
    // The first part is never removed: "tool-old-2" loses "2" and then "old", while "copy-2" stops
    // at "copy".
    while (parts.size() > 1 && isVariantToken(parts.last()))
        parts.removeLast();
    return parts.join(u'-');
}

QString canonicalRemote(const QString& remote)
{
    // A token in the address is no part of the repository's identity, and the result is shown.
    QString text = trimmedSpacesAndTabs(RemoteURL::withoutCredentials(remote)).toLower();

    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    // A local path starting with "/" keeps any "@" it contains; otherwise the user part before the
    // first "@" goes.
    if (!text.startsWith(u'/')) {
        const qsizetype at = text.indexOf(u'@');
        if (at >= 0)
            text = text.mid(at + 1);
    }
    if (!text.startsWith(u'/')) {
        const qsizetype colon = text.indexOf(u':');
        if (colon >= 0 && colon + 1 < text.size()) {
            // Two UTF-16 units are taken so that a surrogate pair still decodes to its first
            // scalar.
            const QList<char32_t> after = scalars(text.mid(colon + 1, 2));
            if (!after.isEmpty() && !isNumeric(after.first()))
                text[colon] = u'/';
        }
    }
    // Trailing slashes go before ".git" is checked, so "repo.git/" also ends as "repo".
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.endsWith(QStringLiteral(".git")))
        text.chop(4);
    return text;
}

namespace {

// What the comparisons read of one project, worked out once per project rather than once per
// pair: a report of n projects is compared n²/2 times.
struct Traits {
    QSet<QString> remotes;
    std::optional<QString> declaredName;
    bool declaredDistinctive = false;
    QString normal;
    qsizetype normalLength = 0; // in graphemes
    bool normalDistinctive = false;
    QString stem;
    bool stemDistinctive = false;
};

Traits traitsOf(const Project& project)
{
    Traits t;
    t.remotes = canonicalRemotes(project);
    t.declaredName = project.declaredName;
    t.declaredDistinctive = project.declaredName && isDistinctive(*project.declaredName);
    t.normal = normalForm(project.name);
    t.normalLength = Graphemes::split(t.normal).size();
    t.normalDistinctive = isDistinctive(t.normal);
    t.stem = strippingVariantSuffixes(t.normal);
    // When no suffix was stripped the stem's distinctiveness equals the name's, so it is not
    // worked out twice.
    t.stemDistinctive = t.stem == t.normal ? t.normalDistinctive : isDistinctive(t.stem);
    return t;
}

// `longer` is `shorter`, "-" and a variant token, with `shorter` distinctive.
bool isVariant(const Traits& shorter, const Traits& longer)
{
    // The shorter name must have fewer graphemes and be distinctive by itself, so "app-2" is never
    // a variant of "app".
    if (shorter.normalLength >= longer.normalLength || !shorter.normalDistinctive)
        return false;
    const qsizetype size = shorter.normal.size();
    // The size test comes first so that `at(size)` never reads past the end.
    if (longer.normal.size() <= size || longer.normal.at(size) != u'-' || !longer.normal.startsWith(shorter.normal))
        return false;
    // Example: "tool" and "tool-copy-2" leave "copy-2", a variant word and a number, so it holds;
    // "tool-v2-old" leaves "v2-old", which does not.
    return isVariantToken(longer.normal.mid(size + 1));
}

std::optional<std::pair<ProjectRelation::Basis, ProjectRelation::Basis>> basesOf(const Project& first, const Traits& a,
                                                                                 const Project& second, const Traits& b)
{
    using Basis = ProjectRelation::Basis;
    const auto both = [](Kind kind, const QString& value) {
        return std::make_optional(std::make_pair(Basis{kind, value}, Basis{kind, value}));
    };

    if (!a.remotes.isEmpty() && !b.remotes.isEmpty()) {
        std::optional<QString> least;
        for (const QString& remote : b.remotes) {
            // Sets have no fixed iteration order; taking the least shared remote makes the
            // reported value the same on every run.
            if (a.remotes.contains(remote) && (!least || remote < *least))
                least = remote;
        }
        if (least)
            return both(Kind::sharedRemote, *least);
    }

    // Only `a`'s distinctiveness is tested; names equal apart from case normalise to the same
    // form, so `b` would give the same answer.
    if (a.declaredName && b.declaredName && a.declaredDistinctive
        && QString::compare(*a.declaredName, *b.declaredName, Qt::CaseInsensitive) == 0)
        return both(Kind::sameDeclaredName, *a.declaredName);

    if (a.normal == b.normal && a.normalDistinctive)
        return both(Kind::sameFolderName, first.name);

    // The first element is `first`'s basis towards `second`: the shorter project "has a variant"
    // naming the longer, and the longer is "a variant of" the shorter.
    if (isVariant(a, b))
        return std::make_pair(Basis{Kind::hasVariant, second.name}, Basis{Kind::variantOf, first.name});
    if (isVariant(b, a))
        return std::make_pair(Basis{Kind::variantOf, second.name}, Basis{Kind::hasVariant, first.name});

    // Reached only when no stronger basis held, so projects with equal names land above as the
    // same folder name rather than here.
    if (a.stem == b.stem && a.stemDistinctive)
        return both(Kind::sharedStem, a.stem);
    return std::nullopt;
}

} // namespace

std::optional<std::pair<ProjectRelation::Basis, ProjectRelation::Basis>> bases(const Project& first,
                                                                               const Project& second)
{
    // Traits are built for this one pair; `related` builds them once per project instead.
    return basesOf(first, traitsOf(first), second, traitsOf(second));
}

QHash<QString, QList<ProjectRelation>> related(const QList<Project>& projects)
{
    QHash<QString, QList<ProjectRelation>> relations;
    if (projects.size() < 2)
        return relations;
    QList<Traits> traits;
    traits.reserve(projects.size());
    for (const Project& project : projects)
        traits.append(traitsOf(project));
    for (qsizetype i = 0; i < projects.size(); ++i) {
        for (qsizetype j = i + 1; j < projects.size(); ++j) {
            const Project& first = projects.at(i);
            const Project& second = projects.at(j);
            const auto pair = basesOf(first, traits.at(i), second, traits.at(j));
            if (!pair)
                continue;
            // Every relation is stored twice, once under each project's path, with the basis seen
            // from that side.
            relations[first.path].append(ProjectRelation{second.path, second.name, pair->first});
            relations[second.path].append(ProjectRelation{first.path, first.name, pair->second});
        }
    }
    for (QList<ProjectRelation>& list : relations) {
        // Each name's composed form once, not once per comparison.
        QHash<QString, QList<char32_t>> keys;
        for (const ProjectRelation& relation : std::as_const(list)) {
            if (!keys.contains(relation.otherName))
                keys.insert(relation.otherName, scalars(relation.otherName.normalized(QString::NormalizationForm_C)));
        }
        // Ties fall back to plain code-point order of the names, not locale order, so "Zeta" sorts
        // before "alpha". The stable sort keeps the pair order for equal names.
        std::stable_sort(list.begin(), list.end(), [&keys](const ProjectRelation& a, const ProjectRelation& b) {
            if (a.basis.rank() != b.basis.rank())
                return a.basis.rank() < b.basis.rank();
            const QList<char32_t>& left = keys[a.otherName];
            const QList<char32_t>& right = keys[b.otherName];
            return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
        });
    }
    return relations;
}

} // namespace ProjectRelations
} // namespace plenwick
