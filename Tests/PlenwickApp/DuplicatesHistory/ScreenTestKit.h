#pragma once
// What the duplicates and history screens' tests share: a revealer that records what it was
// asked to show, and a fixture around one screen with lookups by objectName.

#include "Platform/FileRevealer.h"
#include "Support/AppFixture.h"

#include <memory>

namespace plenwick::testkit {

class RecordingRevealer final : public FileRevealer {
public:
    void reveal(const QStringList& paths) override { revealed.append(paths); }
    QList<QStringList> revealed;
};

template <typename View>
class ScreenTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        makeModel();
    }
    void TearDown() override
    {
        view.reset();
        AppFixture::TearDown();
    }

    template <typename T>
    T* find(const char* name) const
    {
        return view->template findChild<T*>(QString::fromLatin1(name));
    }
    // Whether the child `name` exists and shows with the screen.
    bool shown(const char* name) const
    {
        auto* widget = find<QWidget>(name);
        return widget && widget->isVisibleTo(view.get());
    }

    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    std::unique_ptr<View> view;
};

} // namespace plenwick::testkit
