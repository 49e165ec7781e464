#pragma once

// The entry page of a séance kept through nolvar-service and summarised, in the app's real main window
// under Xvfb, driven by keyboard: what the entry's keyboard tests share.

#include "brain/FocusOnBus.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/PointText.h"
#include "brain/views/PointsEditor.h"
#include "support/Await.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

namespace nolvar::test {

namespace entrykeys {

inline constexpr const char* plannedSeance = "Ana: Welcome to the planning séance.\n"
                                             "Ben: We agree to ship the beta in May.\n"
                                             "Ana: I will send the deck to the team.\n"
                                             "Ben: Thanks, that is all for today.";

// The first point shown in a list of points.
inline PointText* firstPoint(PointsEditor* points) {
    if (!points)
        return nullptr;
    for (PointText* text : points->findChildren<PointText*>())
        if (text->isVisible())
            return text;
    return nullptr;
}

} // namespace entrykeys

class EntryKeys : public ServiceWindowFixture {
protected:
    void SetUp() override {
        device = "tests";
        ServiceWindowFixture::SetUp();
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
    }

    EntryPage* page() const { return shownScreen<EntryPage>(); }

    // A séance kept and summarised: a title, a summary, an analysis, decisions and action points.
    EntryPage* summarisedSeance() {
        const QString id = openKeptSeance(entrykeys::plannedSeance);
        if (id.isEmpty())
            return nullptr;
        EXPECT_TRUE(spinUntil(
            [&] {
                return page() && page()->model()->id() == id && !page()->model()->pending() &&
                       page()->summaryText() && page()->decisions() && page()->actionPoints();
            },
            30000));
        return page();
    }

    // Presses Tab from the page's first control until `target` has the focus; false when it never does.
    bool tabTo(const std::function<QWidget*()>& target) { return tabUntil(page()->backButton(), target); }
};

} // namespace nolvar::test
