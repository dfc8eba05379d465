#pragma once
// A titled section that keeps supporting detail folded until the user asks for it. The title
// (an interface text key, in Type.label and the secondary colour, after a chevron) is one plain
// button; clicking it writes the negation of the caller's Boolean and opens or closes the
// section with a 150 ms ease-out. The caller owns the open state (a Binding) and the content:
// widgets added with addContent() stand in a leading column 12 pixels apart, 8 pixels below
// the title, at the full width. A change the owner makes shows at once, without animation. A
// reader hears the title as a button that is expanded or collapsed, and is told as it opens or
// closes. GUI thread only.
//
// Children by objectName: "disclosureTitle" (the button), "disclosureContent".

#include "DesignSystem/Binding.h"

#include <QWidget>

class QVariantAnimation;
class QVBoxLayout;

namespace plenwick {

class DisclosureTitle;

class WhyDisclosure : public QWidget {
    Q_OBJECT
public:
    WhyDisclosure(const QString& titleKey, const Binding<bool>& isExpanded, QWidget* parent = nullptr);

    void setBinding(const Binding<bool>& isExpanded);
    bool isExpanded() const { return m_isExpanded.value(); }
    // Adds `widget` (taken over) to the folded content.
    void addContent(QWidget* widget);
    QWidget* contentArea() const { return m_content; }
    bool isAnimating() const;
    // The owner changed the value without a way for the binding to tell: show it.
    void refresh() { showState(false); }

    static constexpr int kDurationMilliseconds = 150;
    static constexpr int kContentTop = 8;
    static constexpr int kContentSpacing = 12;

private:
    void toggle();
    void showState(bool animated);
    int openHeight() const;

    Binding<bool> m_isExpanded;
    QMetaObject::Connection m_watch;
    DisclosureTitle* m_title;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QVariantAnimation* m_animation;
};

} // namespace plenwick
