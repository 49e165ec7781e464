/*
 * Lists a space's routines and sends pause, resume and delete requests for them. The rows are
 * drawn from two pieces of state, the last list loaded and the set of busy ids, and showRows()
 * draws them afresh whenever either changes. A change marks its routine busy, sends the request,
 * reloads the list on success and only then clears the mark. Each coroutine checks guarded
 * pointers after a wait, since the part may be gone by then.
 */
#include "settings/RoutinesPart.h"

#include "client/API.h"
#include "client/Reading.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MSwitch.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "session/AppModel.h"
#include "settings/SettingsLines.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

RoutinesPart::RoutinesPart(AppModel& app, const Space& space, QWidget* parent)
    : Part(QStringLiteral("Routines"), std::nullopt, nullptr, new QWidget, parent), m_app(app),
      m_space(space) {
    auto* rows = new QVBoxLayout(content());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    load();
}

QCoro::Task<> RoutinesPart::load() {
    QPointer<RoutinesPart> self(this);
    Result<JSON> reply = co_await API(this).get(QStringLiteral("/api/routines"), {}, m_space.id);
    // A failed request leaves m_routines as it was, so an earlier list stays and a first load
    // shows nothing.
    if (!self || !reply)
        co_return;
    // A reply that isn't an object becomes an empty list, which shows "No routine yet."
    self->setRoutines(reply->isObject() ? readList(reply->member(QStringLiteral("routines"))) : JSONArray());
}

void RoutinesPart::setRoutines(JSONArray routines) {
    // An unset optional differs from an empty list, so a first load that brings no routines still
    // draws the note and emits the signal.
    if (m_routines == routines)
        return;
    m_routines = std::move(routines);
    showRows();
    emit routinesChanged();
}

// Setting the state an id already has does nothing, so rows aren't redrawn and busyChanged isn't
// emitted without a change.
void RoutinesPart::setBusy(const QString& id, bool busy) {
    const bool changed = busy ? !m_busy.contains(id) : m_busy.contains(id);
    if (!changed)
        return;
    if (busy)
        m_busy.insert(id);
    else
        m_busy.remove(id);
    showRows();
    emit busyChanged();
}

void RoutinesPart::showRows() {
    QLayout* rows = content()->layout();
    // Later, not now: the clicked control may be among the rows.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (!m_routines)
        return;
    if (m_routines->empty()) {
        auto* none = new TokenLabel(QStringLiteral("No routine yet."), systemFont(13), Palette::textMuted);
        rows->addWidget(none);
        return;
    }
    QPointer<RoutinesPart> self(this);
    for (const JSON& routine : *m_routines) {
        const QString id = readText(routine.member(QStringLiteral("id")));
        const QString title = readText(routine.member(QStringLiteral("title")));
        const bool paused = readFlag(routine.member(QStringLiteral("paused")));
        const bool canEdit = readFlag(routine.member(QStringLiteral("can_edit")));
        const bool busy = m_busy.contains(id);

        auto* controls = new QWidget;
        auto* line = new QHBoxLayout(controls);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* toggle =
            new MSwitch((paused ? QStringLiteral("Resume ") : QStringLiteral("Pause ")) + title, !paused);
        toggle->setEnabled(canEdit && !busy);
        // A paused routine has its switch off; a click gives running = true, showRows() draws it
        // off again, and setPaused() sends paused = false.
        connect(toggle, &QAbstractButton::toggled, this, [self, id](bool running) {
            if (!self)
                return;
            // The switch moves when the reloaded list says so.
            self->showRows();
            self->setPaused(id, running);
        });
        line->addWidget(toggle, 0, Qt::AlignVCenter);
        if (canEdit) {
            auto* trash = new IconButton(Lucide::named(u"trash-2"), QStringLiteral("Delete ") + title,
                                         ControlSize::md, false, ButtonVariant::ghost);
            trash->setEnabled(!busy);
            connect(trash, &QAbstractButton::clicked, this, [self, id] {
                if (self)
                    self->remove(id);
            });
            line->addWidget(trash, 0, Qt::AlignVCenter);
        }
        const QString sub = routineSubLine(routine);
        rows->addWidget(new Row(title, sub.isEmpty() ? std::nullopt : std::optional(sub), nullptr, controls));
    }
}

// The id is taken by value because the coroutine goes on after the row that started it has been
// replaced.
QCoro::Task<> RoutinesPart::setPaused(QString id, bool running) {
    QPointer<RoutinesPart> self(this);
    QPointer<AppModel> app(&m_app);
    if (id.isEmpty())
        co_return;
    setBusy(id, true);
    JSON body;
    body.set(QStringLiteral("paused"), !running);
    const QString path = QStringLiteral("/api/routines/") + API::segment(id);
    Result<JSON> reply = co_await API(this).patch(path, body, m_space.id);
    if (!self || !app)
        co_return;
    // The busy mark stays on during the reload, so the switch can't be used again while it still
    // shows the old state. After a failed change the list is kept and the row becomes usable
    // again.
    if (reply)
        co_await self->load();
    else
        app->toasts().showError(reply.failure());
    // Asked again because the part may also have gone during the reload.
    if (self)
        self->setBusy(id, false);
}

QCoro::Task<> RoutinesPart::remove(QString id) {
    QPointer<RoutinesPart> self(this);
    QPointer<AppModel> app(&m_app);
    if (id.isEmpty())
        co_return;
    setBusy(id, true);
    Result<JSON> reply =
        co_await API(this).del(QStringLiteral("/api/routines/") + API::segment(id), m_space.id);
    if (!self || !app)
        co_return;
    // The row goes only when the reloaded list no longer has it; if that reload fails, it stays
    // and clearing the mark enables its controls again.
    if (reply)
        co_await self->load();
    else
        app->toasts().showError(reply.failure());
    if (self)
        self->setBusy(id, false);
}

} // namespace nolvar
