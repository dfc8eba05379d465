/*
 * Builds the empty state as one vertical column with equal stretches above and below, so the
 * symbol, title, description row and actions row stay centred in any height the view gets. The
 * description shows only while its text is not empty. The actions row stays hidden until the first
 * addAction. Height follows width through the outer layout, and sizeHint measures it at the
 * description's full width.
 */
#include "DesignSystem/ContentUnavailableView.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plenwick {

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                                               QWidget* parent)
    : QWidget(parent)
{
    // Height-for-width lets a parent layout ask heightForWidth, so the wrapping labels get the
    // height their lines need at the given width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_symbol = new SymbolView(symbol, kSymbolSize, Palette::tertiary, QSize(kSymbolSize, kSymbolSize), this);
    m_symbol->setObjectName(QStringLiteral("unavailableSymbol"));
    m_title = new StyledLabel(title, Type::title3, Palette::primary, this);
    m_title->setObjectName(QStringLiteral("unavailableTitle"));
    m_title->setWraps(true);
    m_title->setAlignment(Qt::AlignHCenter);
    m_description = new StyledLabel(description, Type::body, Palette::secondary, this);
    m_description->setObjectName(QStringLiteral("unavailableDescription"));
    m_description->setWraps(true);
    m_description->setAlignment(Qt::AlignHCenter);
    m_description->setMaximumWidth(kDescriptionWidth);
    // An empty description is hidden, so the vertical layout leaves out its row and the spacing
    // around it.
    m_description->setVisible(!description.isEmpty());
    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("unavailableActions"));
    m_actionsLayout = new QHBoxLayout(m_actions);
    m_actionsLayout->setContentsMargins(0, kActionsTop, 0, 0);
    m_actionsLayout->setSpacing(8);
    // Hidden until addAction, so a view with no buttons does not reserve the row's top margin and
    // spacing.
    m_actions->hide();

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_layout->setSpacing(kSpacing);
    m_layout->addStretch(1);
    m_layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_title);
    // The description takes the width it may have, up to its limit, in the middle: an
    // alignment would give a wrapping text only its one-line width.
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setContentsMargins(0, 0, 0, 0);
    descriptionRow->addStretch(0);
    descriptionRow->addWidget(m_description, 1);
    descriptionRow->addStretch(0);
    m_layout->addLayout(descriptionRow);
    m_layout->addWidget(m_actions, 0, Qt::AlignHCenter);
    m_layout->addStretch(1);
}

void ContentUnavailableView::setSymbol(const QString& symbol)
{
    m_symbol->setName(symbol);
}

void ContentUnavailableView::setTitle(const QString& title)
{
    m_title->setText(title);
}

void ContentUnavailableView::setDescription(const QString& description)
{
    m_description->setText(description);
    // Hiding and showing follows the text each time, so clearing the description later removes its
    // row again.
    m_description->setVisible(!description.isEmpty());
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}

void ContentUnavailableView::addAction(QWidget* action)
{
    // The row's layout reparents the button to m_actions. Nothing in this class hides the row
    // again once a button has been added.
    m_actionsLayout->addWidget(action);
    m_actions->show();
}

int ContentUnavailableView::heightForWidth(int width) const
{
    // Asks the outer layout, which includes the padding, the spacing and only the children that
    // are visible.
    return layoutHeightForWidth(m_layout, width);
}

QSize ContentUnavailableView::sizeHint() const
{
    // The width is the larger of the description limit and the title's one-line width, plus
    // padding on both sides: 360 + 48 = 408 when the title is shorter. The height is then measured
    // at that width.
    const int width = std::max(kDescriptionWidth, m_title->sizeHint().width()) + 2 * kPadding;
    return QSize(width, heightForWidth(width));
}

} // namespace plenwick
