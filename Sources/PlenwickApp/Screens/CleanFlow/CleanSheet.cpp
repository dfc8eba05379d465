#include "Screens/CleanFlow/CleanSheet.h"

#include "AppModel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Screens/CleanFlow/CleaningSheet.h"
#include "Screens/CleanFlow/ConfirmSheet.h"
#include "Screens/CleanFlow/DoneSheet.h"

#include <QVBoxLayout>

namespace plenwick {

CleanSheet::CleanSheet(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("CleanSheet"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(&m_model, &AppModel::cleanPhaseChanged, this, &CleanSheet::follow);
    follow();
}

void CleanSheet::follow()
{
    using Kind = AppModel::CleanPhase::Kind;
    const AppModel::CleanPhase phase = m_model.cleanPhase();
    if (phase.kind == m_shown) {
        if (auto* cleaning = qobject_cast<CleaningSheet*>(m_content))
            cleaning->setProgress(phase.progress, phase.waitsForHistory);
        return;
    }
    // The old content may be the sender of this change (Remove, Done): it goes once its
    // handler has returned.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = nullptr;
    switch (phase.kind) {
    case Kind::confirming:
        m_content = new ConfirmSheet(m_model, this);
        break;
    case Kind::running:
        m_content = new CleaningSheet(phase.progress, this, phase.waitsForHistory);
        break;
    case Kind::finished:
        m_content = new DoneSheet(m_model, phase.receipt, this);
        break;
    case Kind::none:
        break;
    }
    m_shown = phase.kind;
    setFocusProxy(m_content);
    if (m_content) {
        m_layout->addWidget(m_content);
        // At once, not a turn of the event loop later: a layout pass meanwhile would size the
        // sheet to nothing, and its window with it, which then loses the keyboard.
        m_content->show();
        ViewEnvironment::notify(m_content);
        // The keyboard moves on with the content, to its default control: the one it was on has
        // gone with the old content.
        if (window()->isVisible())
            m_content->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace plenwick
