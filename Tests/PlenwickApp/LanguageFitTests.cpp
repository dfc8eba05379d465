// Longer languages fit: every picture of snapshot mode, built on the sample report at its width
// in German and in French, leaves no visible widget smaller than it says it needs (its minimum
// size, or the height its text takes at its width). Only what may be cut is let off: path
// chips, the pop-up stand-in and one-line titles (whose minimum is the ellipsis).
#include "AppClock.h"
#include "Demo/DemoReport.h"
#include "DesignSystem/PopUpPicker.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"
#include "LaunchOptions.h"
#include "PlenwickApp.h"
#include "Screens/Settings/SettingsParts.h"
#include "Snapshot.h"
#include "Support/SnapshotLanguageFixture.h"
#include "Support/CoreStrings.h"
#include "ViewPicture.h"

#include <QAccessible>

namespace plenwick {
namespace {

// Texts a view may cut: a path chip shortens its path, the pop-up stand-in its choice.
bool mayBeCut(const QWidget& widget)
{
    for (const QWidget* w = &widget; w; w = w->parentWidget()) {
        if (qobject_cast<const PathChip*>(w) || qobject_cast<const PopUpStandIn*>(w))
            return true;
    }
    return false;
}

// What a failure names: the widget's own text, else what assistive technologies read.
QString shownText(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const StyledLabel*>(&widget))
        return label->text();
    if (const auto* label = qobject_cast<const SectionLabel*>(&widget))
        return label->text();
    if (!widget.accessibleName().isEmpty())
        return widget.accessibleName();
    if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget)))
        return shown->text(QAccessible::Name);
    return {};
}

// Where a widget sits in its view, the same in every language: each ancestor's class, name and
// place among its siblings.
QString placeOf(const QWidget& widget, const QWidget& view)
{
    QStringList steps;
    for (const QWidget* w = &widget; w && w != &view; w = w->parentWidget()) {
        const qsizetype index = w->parentWidget() ? w->parentWidget()->children().indexOf(const_cast<QWidget*>(w)) : 0;
        steps.prepend(QStringLiteral("%1#%2[%3]")
                          .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                          .arg(index));
    }
    return steps.join(u'/');
}

// Each widget of `view` smaller than it needs, by its place: "object 'name' (Class): "text" —
// what is short".
QMap<QString, QString> misfits(QWidget& view)
{
    QMap<QString, QString> found;
    for (QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view) || mayBeCut(*widget))
            continue;
        const QSize minimum = widget->minimumSizeHint();
        QStringList short_;
        if (minimum.width() > 0 && widget->width() < minimum.width())
            short_ << QStringLiteral("width %1 < %2").arg(widget->width()).arg(minimum.width());
        const int needed = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : minimum.height();
        if (needed > 0 && widget->height() < needed)
            short_ << QStringLiteral("height %1 < %2").arg(widget->height()).arg(needed);
        if (short_.isEmpty())
            continue;
        found.insert(placeOf(*widget, view),
                     QStringLiteral("object '%1' (%2): \"%3\" — %4")
                         .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()),
                              shownText(*widget), short_.join(QStringLiteral(", "))));
    }
    return found;
}

class LanguageFit : public testkit::SnapshotLanguageFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // Every picture's misfits, by stem, drawn as a snapshot run in `language` draws them: its
    // list first, then the catalogues, then the sample scanned and dry-run cleaned.
    struct Drawn {
        QMap<QString, QString> misfits;
        int width = 0;
    };
    QMap<QString, Drawn> picturesIn(const QString& language)
    {
        testkit::StagedModel& model = scannedIn(language);
        EXPECT_EQ(InterfaceStrings::language(), std::optional<QString>(language));
        const qint64 selected = model.selectedItems().size();
        const QFuture<Receipt> run = Snapshot::dryRun(model);
        EXPECT_TRUE(await(QFuture<void>(run)));
        const Receipt done = run.result();
        Snapshot::Stage stage{model, done, Snapshot::issuesReceipt(done, AppClock::nowInWholeSeconds()),
                              Snapshot::cleaningProgress(selected, done.bytesFreed())};

        QMap<QString, Drawn> found;
        for (const Snapshot::Picture& picture : Snapshot::pictures()) {
            const AppModel::Phase phase = model.phase();
            {
                const std::unique_ptr<QWidget> view = picture.build(stage);
                ViewPicture::render(*view, {Appearance::light, picture.frame.width, picture.frame.height, 1.0, true});
                Drawn& drawn = found[picture.stem];
                drawn.misfits = misfits(*view);
                drawn.width = view->width();
            }
            model.setPhase(phase);
        }
        return found;
    }
};

// A widget already short in English is a fault of its layout, not of the language (and shows in
// the English pictures): only what the language makes short fails here. A view drawn at its own
// width (a sheet, onboarding, the menu bar's) must not grow wider than in English either.
TEST_P(LanguageFit, EverySnapshotPictureLeavesEachWidgetTheSizeItNeeds)
{
    const auto english = picturesIn(QStringLiteral("en"));
    const auto translated = picturesIn(QString::fromLatin1(GetParam()));
    ASSERT_EQ(translated.size(), Snapshot::pictures().size());
    for (auto picture = translated.begin(); picture != translated.end(); ++picture) {
        const Drawn reference = english.value(picture.key());
        QStringList added;
        for (auto misfit = picture->misfits.begin(); misfit != picture->misfits.end(); ++misfit) {
            if (!reference.misfits.contains(misfit.key()))
                added << misfit.value();
        }
        if (picture->width > reference.width)
            added << QStringLiteral("the view grows from %1 to %2 wide").arg(reference.width).arg(picture->width);
        EXPECT_TRUE(added.isEmpty()) << picture.key().toStdString() << ":\n" << added.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(GermanAndFrench, LanguageFit, ::testing::Values("de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

class ComponentText : public testkit::AppFixture {};

// Each component of the design system asks for the room its whole text takes.
TEST_F(ComponentText, EachComponentReportsTheSizeItsTextNeeds)
{
    const QString longText = QStringLiteral("Überprüfen Sie den Papierkorb, bevor Sie ihn leeren");
    StyledLabel label(longText, Type::body, Palette::primary);
    EXPECT_GE(label.sizeHint().width(), int(Type::width(Type::body, longText)));
    label.setWraps(true);
    EXPECT_GT(label.heightForWidth(120), label.heightForWidth(2000));

    SectionLabel section(longText);
    EXPECT_GE(section.sizeHint().width(), int(Type::width(Type::eyebrow, section.text())));

    AccentButton shortButton(QStringLiteral("OK"), AccentButtonStyle{true});
    AccentButton longButton(longText, AccentButtonStyle{true});
    EXPECT_GT(longButton.minimumSizeHint().width(), shortButton.minimumSizeHint().width());
}

} // namespace
} // namespace plenwick
