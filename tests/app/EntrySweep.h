#pragma once

// The entries the sweeps of the entry page work on, and what their cases share.

#include "app/Sweep.h"
#include "brain/entry/EntryDialogs.h"
#include "brain/entry/EntryForms.h"
#include "brain/entry/EntryPage.h"
#include "brain/model/EntryModel.h"
#include "brain/views/FreeText.h"
#include "brain/views/PlainEditors.h"
#include "brain/views/PointsEditor.h"
#include "brain/views/ProjectBlank.h"
#include "design/Dialog.h"
#include "design/IconButton.h"
#include "design/InputField.h"
#include "design/MButton.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

namespace nolvar::test {

inline EntryPage* page(Sweep& s) {
    return s.shownScreen<EntryPage>();
}

// The entry a case works on now; its prepare step picks it for each try.
struct Current {
    QString id;
};

inline void openEntry(Sweep& s, const QString& id) {
    ASSERT_TRUE(s.model().openLink("tesquaar://entry?id=" + id));
    ASSERT_TRUE(spinUntil(
        [&] {
            EntryPage* shown = page(s);
            return shown && shown->model()->id() == id && shown->model()->loaded() &&
                   !shown->model()->pending() && shown->titleText();
        },
        20000));
}

// The id of the entry with this title.
inline QString idOf(Sweep& s, const std::string& title) {
    return QString::fromStdString(s.query("SELECT id FROM brain WHERE title = '" + title + "'"));
}

// One of the entry's stored fields, as text ("" when it has none).
inline QString field(Sweep& s, const QString& id, const QString& key) {
    const std::string fields =
        s.query("SELECT fields FROM brain_entries WHERE memory_id = '" + id.toStdString() + "'");
    const QJsonValue value = QJsonDocument::fromJson(QByteArray::fromStdString(fields)).object().value(key);
    return value.isString() ? value.toString() : QString();
}

// Ends an edit the way a person does: the focus goes elsewhere.
inline void leaveField(EntryPage* shown) {
    shown->column()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

inline void editFreeText(EntryPage* shown, FreeText* text, const QString& value, bool returnEnds) {
    if (!text->isEditing())
        text->beginEditing();
    ASSERT_TRUE(text->isEditing());
    QTest::keyClick(text->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text->editor(), value);
    if (returnEnds)
        QTest::keyClick(text->editor(), Qt::Key_Return);
    else
        leaveField(shown);
}

inline void pickInMore(Sweep& s, const QString& entry) {
    page(s)->openMoreMenu();
    pick(page(s)->moreMenu(), entry);
}

// The entry's project field in its header (the last one drawn).
inline ProjectBlank* projectBlank(Sweep& s) {
    ProjectBlank* found = nullptr;
    for (ProjectBlank* blank : page(s)->column()->findChildren<ProjectBlank*>())
        if (blank->isVisible())
            found = blank;
    return found;
}

// A case on the note entries: `current` is the note each try works on (the first two tries the same).
inline SweepCase noteCase(std::string name, std::string method, std::string path,
                          std::shared_ptr<Current> current, std::vector<std::string> titles) {
    SweepCase c;
    c.name = std::move(name);
    c.method = std::move(method);
    c.path = std::move(path);
    // The entries are found by their titles before the first try renames any.
    auto ids = std::make_shared<QStringList>();
    c.prepare = [current, titles, ids](Sweep& s, int attempt) {
        if (attempt == 0) {
            ids->clear();
            for (const std::string& title : titles)
                ids->append(idOf(s, title));
        }
        current->id = ids->at(std::min(attempt, int(ids->size()) - 1));
    };
    c.open = [current](Sweep& s) { openEntry(s, current->id); };
    return c;
}

class EntrySweep : public Sweep {
protected:
    void arrange() override {
        auto& db = service->database();
        ASSERT_TRUE(db.exec("INSERT INTO workspaces (id, name, kind) VALUES ('studio', 'Studio', 'team')"));
        ASSERT_TRUE(db.exec("INSERT INTO members (workspace, account) VALUES ('studio', 'local')"));
        ASSERT_TRUE(db.exec("UPDATE accounts SET workspace = 'studio' WHERE id = 'local'"));
        Start start;
        start.size = QSize(1280, 900);
        startApp(start);
        // Notes kept in the personal space, and a séance whose summary is written at its first read.
        for (const auto& [title, text] :
             {std::pair{"Launch ideas", "A film, a demo and a waiting list."},
              std::pair{"Budget", "Three lines."}, std::pair{"Venues", "Two halls."}})
            ASSERT_FALSE(
                keep(JSON::object(
                         {{"kind", "note"}, {"title", title}, {"summary", text}, {"space", "personal"}}))
                    .isEmpty());
        const QString seance = keep(JSON::object(
            {{"kind", "seance"},
             {"title", "Planning séance"},
             {"transcript",
              "Ana: We agree to ship the beta in May.\nAna: I will send the deck to the team."}}));
        ASSERT_FALSE(seance.isEmpty());
        ASSERT_TRUE(db.exec("UPDATE brain SET summary_due = 0 WHERE id = ?", {seance.toStdString()}));
        ASSERT_TRUE(db.exec(
            "UPDATE brain_entries SET fields = json_set(fields, '$.summary_due', 0) WHERE memory_id = ?",
            {seance.toStdString()}));
    }

    QString keep(const JSON& body) {
        const auto reply = await(API().post("/api/brain", body));
        return reply && reply->ok() ? (**reply)["memory"]["id"].text() : QString();
    }
};

} // namespace nolvar::test
