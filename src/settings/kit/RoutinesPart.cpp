/*
 * Lists a space's routines with a pause switch on each row and a delete button where editing is
 * allowed. The rows keep no state of their own: a control calls the model, the model signals a
 * change of its list or its busy set, and showRows() discards the rows and builds them anew. The
 * constructor connects these signals before it starts the first load, so no result is missed.
 */
#include "settings/kit/RoutinesPart.h"

#include "client/Reading.h"
#include "design/Fonts.h"
#include "design/IconButton.h"
#include "design/Lucide.h"
#include "design/MSwitch.h"
#include "design/Metrics.h"
#include "design/Row.h"
#include "design/TokenLabel.h"
#include "settings/kit/SettingsLines.h"
#include "settings/model/RoutinesModel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nolvar {

RoutinesPart::RoutinesPart(AppModel& app, const Space& space, QWidget* parent)
    : Part(QStringLiteral("Routines"), std::nullopt, nullptr, new QWidget, parent),
      m_model(new RoutinesModel(app, space, this)) {
    auto* rows = new QVBoxLayout(content());
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    connect(m_model, &RoutinesModel::routinesChanged, this, [this] {
        showRows();
        emit routinesChanged();
    });
    connect(m_model, &RoutinesModel::busyChanged, this, [this] {
        showRows();
        emit busyChanged();
    });
    // The returned task is dropped on purpose: a QCoro task runs on without its Task object, and
    // the outcome arrives through the signals above.
    load();
}

const std::optional<JSONArray>& RoutinesPart::routines() const {
    return m_model->routines();
}

const QSet<QString>& RoutinesPart::busy() const {
    return m_model->busy();
}

QCoro::Task<> RoutinesPart::load() {
    return m_model->load();
}

// The flag is the switch's new position, true for running, so its sense is the reverse of the
// method's name.
QCoro::Task<> RoutinesPart::setPaused(QString id, bool running) {
    return m_model->setPaused(std::move(id), running);
}

QCoro::Task<> RoutinesPart::remove(QString id) {
    return m_model->remove(std::move(id));
}

void RoutinesPart::showRows() {
    QLayout* rows = content()->layout();
    // Later, not now: the clicked control may be among the rows.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, so an old row is not seen beside the new ones until the event loop
            // deletes it.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::optional<JSONArray>& routines = m_model->routines();
    // Before the list is known the part stays blank, rather than say that there is no routine.
    if (!routines)
        return;
    if (routines->empty()) {
        auto* none = new TokenLabel(QStringLiteral("No routine yet."), systemFont(13), Palette::textMuted);
        rows->addWidget(none);
        return;
    }
    QPointer<RoutinesPart> self(this);
    for (const JSON& routine : *routines) {
        const QString id = readText(routine.member(QStringLiteral("id")));
        const QString title = readText(routine.member(QStringLiteral("title")));
        const bool paused = readFlag(routine.member(QStringLiteral("paused")));
        const bool canEdit = readFlag(routine.member(QStringLiteral("can_edit")));
        const bool busy = m_model->busy().contains(id);

        auto* controls = new QWidget;
        auto* line = new QHBoxLayout(controls);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Spacing::sm);
        // The label names what a click does, while the switch is on for a running routine: a
        // paused one titled "News" reads "Resume News" and is off.
        auto* toggle =
            new MSwitch((paused ? QStringLiteral("Resume ") : QStringLiteral("Pause ")) + title, !paused);
        toggle->setEnabled(canEdit && !busy);
        connect(toggle, &QAbstractButton::toggled, this, [self, id](bool running) {
            if (!self)
                return;
            // The switch moves when the reloaded list says so.
            self->showRows();
            // showRows() has already marked this switch for deletion, but that waits for the event
            // loop, so the captured id is still valid here.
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

} // namespace nolvar

#include "moc_RoutinesPart.cpp"
