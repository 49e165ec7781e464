#pragma once

#include "client/Scheduler.h"
#include "design/KeysLanding.h"
#include "design/Metrics.h"
#include "design/ToastItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace nolvar {

class ToastRow;

// Draws the app's toasts at the bottom centre of a window, oldest at the top and the newest nearest the
// edge, 8 points apart and 24 above the edge, or higher where they would cover a primary button. It only
// draws the list it is given (the rules of how many and for how long belong to the session's toast model) and
// hands a used action back through `dismiss`. New rows rise in over 0.3 s; removed rows sink away over 0.15 s
// and are then dropped. With no rows the host is hidden and clicks reach the window. It stays over all the
// window's views but under the window's dialog host, so an open dialog's scrim covers the toasts. Hosts of
// several windows may draw the same toasts: each toast shows in one of them, the one whose window the user is
// in as it comes (a floating panel over the main window), else the first shown; a window that hides hands the
// toasts it shows to the host of a window still shown. A window shorter than its stack (a floating panel) is
// told the height it needs to show every toast whole, and may grow to it.
class ToastHost : public QWidget {
    Q_OBJECT
public:
    // Installs the host over `window`. The scheduler times the removal of rows that leave.
    explicit ToastHost(QWidget* window, std::shared_ptr<Scheduler> scheduler = Scheduler::system());
    ~ToastHost() override;

    static constexpr int maxRowWidth = 512;
    static constexpr int rowGap = Spacing::sm;
    static constexpr int bottomGap = Spacing::xl;
    static constexpr int sideGap = Spacing::lg;
    static constexpr int enterMs = 300;
    static constexpr int leaveMs = 150;

    // The toasts to show now, oldest first.
    void setItems(const QList<ToastItem>& items);
    // Removes a toast from the model (called after its action ran).
    void setDismiss(std::function<void(const QUuid&)> dismiss) { m_dismiss = std::move(dismiss); }
    // Holds a toast past its time in the model, or lets it go.
    void setHold(std::function<void(const QUuid&, bool)> hold) { m_hold = std::move(hold); }
    // The toasts come from `source`, which the hosts of other windows draw as well.
    void setSource(const QObject* source) { m_source = source; }

    // The rows drawn now, top to bottom, including rows still leaving.
    QList<ToastRow*> rows() const { return m_rows; }
    ToastRow* row(const QUuid& id) const;
    // The window height at which the stack shows whole where it stands; 0 with no toasts.
    int room() const { return m_room; }

signals:
    void roomChanged(int room);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The host that draws the toast `id`: chosen as it comes, among the shown hosts of the same source.
    ToastHost* hostFor(const QUuid& id) const;
    void relayout();
    void setRoom(int room);
    void stackOnTop();
    // The lowest bottom edge (window coordinates) at which a stack `height` tall over `columns` covers no
    // primary button; above the window's top when the window is too short for it.
    int clearBottom(QWidget* window, const QRect& columns, int height) const;
    void drop(ToastRow* row);
    // The window hid: its toasts still due go to a host of the source whose window shows.
    void handOver();
    void useAction(const QUuid& id);
    void holdRow(const QUuid& id, bool held);
    // Gives the keys back to where they were before a toast's button took them; after its action, to where
    // they were as the toast came, the place of the change the action undoes.
    void giveKeysBack(const QUuid& left);

    std::shared_ptr<Scheduler> m_scheduler;
    std::function<void(const QUuid&)> m_dismiss;
    std::function<void(const QUuid&, bool)> m_hold;
    // Where the keys were before a toast's button took them.
    KeySpot m_keysBefore;
    // Where the keys were as each toast came.
    QHash<QUuid, KeySpot> m_keysAtShow;
    // The toast whose action was used last.
    QUuid m_used;
    QList<ToastRow*> m_rows;
    int m_room = 0;
    // Handing its toasts over: no toast is given to it meanwhile.
    bool m_handingOver = false;
    // The toasts last given, drawn here or by another host.
    QList<ToastItem> m_items;
    const QObject* m_source = nullptr;
};

// Keeps a host showing a toast model's items: any QObject model with items() (values with id, text,
// danger, action and run), an itemsChanged() signal and dismiss(QUuid).
template <typename Model> void bindToasts(ToastHost* host, Model* model) {
    QPointer<Model> guard(model);
    auto sync = [host, guard] {
        if (!guard)
            return;
        QList<ToastItem> items;
        for (const auto& toast : guard->items())
            items.append(ToastItem{toast.id, toast.text, toast.danger, toast.action, toast.run});
        host->setItems(items);
    };
    host->setSource(model);
    QObject::connect(model, &Model::itemsChanged, host, sync);
    host->setDismiss([guard](const QUuid& id) {
        if (guard)
            guard->dismiss(id);
    });
    host->setHold([guard](const QUuid& id, bool held) {
        if (guard)
            guard->hold(id, held);
    });
    sync();
}

} // namespace nolvar
