#include "DesignSystem/SearchField.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/Type.h"
#include "InterfaceText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace plenwick {

namespace {

constexpr qreal kSymbolSize = 12;

} // namespace

SearchField::SearchField(const QString& promptKey, const Binding<QString>& text, const QString& labelKey,
                         QWidget* parent)
    : PaintedView(parent), m_promptKey(promptKey), m_labelKey(labelKey)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);

    m_magnifier = new SymbolView(QStringLiteral("magnifyingglass"), kSymbolSize, Palette::tertiary, {}, this);
    row->addWidget(m_magnifier, 0, Qt::AlignVCenter);

    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("searchText"));
    m_entry->setFrame(false);
    m_entry->setTextMargins(0, 0, 0, 0);
    m_entry->setFont(Type::bodySmall.font());
    m_entry->setFixedHeight(int(Type::lineHeight(Type::bodySmall)) + 2);
    m_entry->setPlaceholderText(plenwick::text(promptKey));
    m_entry->setAccessibleName(plenwick::text(labelKey));
    row->addWidget(m_entry, 1, Qt::AlignVCenter);

    m_static = new StyledLabel(QString(), Type::bodySmall, Palette::tertiary, this);
    m_static->setObjectName(QStringLiteral("searchStaticText"));
    m_static->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_static, 1, Qt::AlignVCenter);

    m_clear = new SymbolButton(QStringLiteral("xmark.circle.fill"), kSymbolSize, Palette::primary, this);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    m_clear->setAccessibleName(plenwick::text(QStringLiteral("Clear search")));
    // Tab reaches it after the text, where it stands; a click leaves the keyboard in the text.
    m_clear->setKeyboardStop(true);
    FocusRing::attach(m_clear, FocusRing::kCapsule);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    setFocusProxy(m_entry);
    // The caret alone blinks away half the time: the whole field wears the ring.
    FocusRing::attach(this, kRadius);
    m_entry->installEventFilter(this);
    connect(m_entry, &QLineEdit::textEdited, this, [this](const QString& edited) {
        m_text.setValue(edited);
        sync();
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { clear(); });
    setBinding(text);
    restyle();
}

void SearchField::clear()
{
    // The keyboard on the button goes back into the text before the button goes with the text.
    if (m_clear->hasFocus())
        m_entry->setFocus(Qt::OtherFocusReason);
    m_text.setValue(QString());
    sync();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    // Escape empties the field, as search fields do; in an empty one it goes on (a sheet closes).
    if (watched == m_entry && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_entry->text().isEmpty()) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                clear();
            return true;
        }
    }
    return PaintedView::eventFilter(watched, event);
}

void SearchField::setBinding(const Binding<QString>& text)
{
    disconnect(m_watch);
    m_text = text;
    m_watch = m_text.watch(this, [this] { sync(); });
    sync();
}

void SearchField::sync()
{
    const QString current = m_text.value();
    if (m_entry->text() != current)
        m_entry->setText(current);
    const bool snapshotting = isSnapshotting();
    m_entry->setVisible(!snapshotting);
    m_static->setVisible(snapshotting);
    // The static text shows what was typed verbatim; only the prompt is an interface key.
    m_static->setText(current.isEmpty() ? plenwick::text(m_promptKey) : current);
    m_static->setColor(current.isEmpty() ? Palette::tertiary : Palette::primary);
    m_clear->setVisible(!current.isEmpty());
}

void SearchField::restyle()
{
    const Appearance a = appearance();
    QPalette palette = m_entry->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
        palette.setColor(group, QPalette::Text, Palette::primary.resolved(a));
        palette.setColor(group, QPalette::PlaceholderText, Palette::tertiary.resolved(a));
        palette.setColor(group, QPalette::Highlight, Palette::accentSoft.resolved(a));
        palette.setColor(group, QPalette::HighlightedText, Palette::primary.resolved(a));
    }
    m_entry->setPalette(palette);
}

void SearchField::environmentChanged()
{
    restyle();
    sync();
}

int SearchField::widthFor(const QString& promptKey)
{
    // The entry keeps two pixels of its own on each side of its text.
    constexpr qreal entryMargins = 2 * 2;
    return int(std::ceil(2 * kPadding + kSymbolSize + kSpacing + entryMargins
                         + Type::width(Type::bodySmall, plenwick::text(promptKey))));
}

void SearchField::resizeEvent(QResizeEvent* event)
{
    PaintedView::resizeEvent(event);
    // A field narrower than its prompt shows the prompt whole where the pointer rests.
    setToolTip(width() < widthFor(m_promptKey) ? plenwick::text(m_promptKey) : QString());
}

QSize SearchField::sizeHint() const
{
    return QSize(220, int(Type::lineHeight(Type::bodySmall)) + 2 + 2 * kPadding);
}

QSize SearchField::minimumSizeHint() const
{
    return QSize(int(2 * kPadding + 2 * kSymbolSize + 2 * kSpacing + 40), sizeHint().height());
}

void SearchField::draw(QPainter& painter, Appearance appearance)
{
    painter.fillPath(continuousRoundedRect(QRectF(rect()), kRadius), Palette::surface.resolved(appearance));
}

} // namespace plenwick
