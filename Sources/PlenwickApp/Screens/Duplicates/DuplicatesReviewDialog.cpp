#include "Screens/Duplicates/DuplicatesReviewDialog.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/KeyboardList.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/PathText.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceText.h"
#include "Screens/ScreenParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

DuplicatesReviewDialog::DuplicatesReviewDialog(const QStringList& paths, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("reviewDialog"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(text("Move these duplicate archives to Trash?"));
    setFixedWidth(kWidth);

    auto* column = ScreenParts::column(this, kSpacing, kInset);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title =
        new StyledLabel(text("Move these duplicate archives to Trash?"), Type::title2, Palette::primary, this);
    title->setObjectName(QStringLiteral("reviewTitle"));
    title->setWraps(true);
    column->addWidget(title);
    auto* sentence =
        new StyledLabel(text("They are compared again, and one copy always stays. Empty the Trash to free the space."),
                        Type::body, Palette::primary, this);
    sentence->setWraps(true);
    column->addWidget(sentence);
    // Named after its question by its title; it announces the sentence under it.
    setAccessibleDescription(sentence->text());

    // The copies that go: one stop of the keyboard, walked path by path, each read and copied.
    // Only the paths near the view are made: a thousand copies open as quickly as two.
    m_paths = new KeyboardList;
    m_paths->setObjectName(QStringLiteral("reviewPaths"));
    m_paths->setAccessibleName(text("Copies that go to the Trash"));
    // Room for the ring inside each row, clear of the text.
    m_paths->setRowMargins(QMargins(kRowInset, kRowInset, kRowInset, kRowInset));
    KeyboardList::Rows rows;
    rows.count = int(paths.size());
    rows.make = [paths](int index) {
        auto* line = new PathText(paths.at(index), Palette::primary);
        line->setObjectName(QStringLiteral("reviewPath"));
        // The row is the stop of the keyboard; the path takes it from a click, to be selected.
        line->setFocusPolicy(Qt::ClickFocus);
        return line;
    };
    rows.reading = [paths](int index) { return KeyboardList::Reading{paths.at(index), {}, paths.at(index)}; };
    rows.estimate = [paths](int index, int width) { return PathText::estimatedHeight(paths.at(index).size(), width); };
    m_paths->setRows(std::move(rows));
    m_list = new ScrollIfNeeded(m_paths, kListHeight, this);
    // The rows are the stop, and keep the one they walk to in view: the scroll area is none.
    m_list->setAreaTakesFocus(false);
    column->addWidget(m_list);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* cancel = new AccentButton(text("Cancel"), {}, this);
    cancel->setObjectName(QStringLiteral("reviewCancelButton"));
    auto* move = new AccentButton(text("Move to Trash"), {}, this);
    move->setObjectName(QStringLiteral("moveToTrashButton"));
    row->addWidget(cancel);
    row->addStretch(1);
    row->addWidget(move);
    column->addLayout(row);
    for (int i = 0; i < column->count(); ++i)
        if (QWidget* w = column->itemAt(i)->widget())
            w->setFixedWidth(kWidth - 2 * kInset);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(move, &QAbstractButton::clicked, this, &QDialog::accept);
    // The question opens with the keyboard on the answer that keeps everything: the window's
    // keyboard child, which it takes whenever the window gets the keyboard. Not the dialog's focus
    // proxy, which would make the dialog a stop of its own where Tab comes round, landing on
    // Cancel and never on the list before it.
    cancel->setFocus(Qt::OtherFocusReason);
    setAttribute(Qt::WA_DeleteOnClose);
}

void DuplicatesReviewDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::elevated.resolved(this));
}

} // namespace plenwick
