#pragma once

#include "client/ChatSummary.h"
#include "design/ListRows.h"
#include "design/ListView.h"
#include "shell/RecentRow.h"

#include <QList>

#include <cmath>

#include <optional>

namespace nolvar {

class AppModel;

// The sidebar's recent chats, grouped by age under their section titles, scrolling without indicators.
// Only the rows in view are drawn, so a long list costs no more than a short one. Return opens the chat on
// the keyboard's row, the menu key opens its options.
class RecentList : public ListView {
    Q_OBJECT
public:
    explicit RecentList(AppModel& app, QWidget* parent = nullptr);

    static constexpr int sectionGap = 16;

    const QList<ChatSummary>& chats() const { return m_chats; }
    // The lines shown: section titles (headers) and chats (their record is an index into chats()).
    const QList<ListRows::Line>& lines() const { return m_rows.lines(); }
    QStringList sectionTitles() const;
    // The chat's row in the view's coordinates; none when it is not listed.
    std::optional<QRectF> rowRect(const QString& chatId) const;
    std::optional<QString> hoveredId() const;
    std::optional<QString> activeId() const { return m_active; }
    // The row drawn for a chat, with its hover and current state.
    std::optional<RecentRow> row(const QString& chatId) const;
    int contentHeight() const { return int(std::ceil(ListView::contentHeight())); }
    // The row read as selected is the chat shown, whichever row the keyboard is on; none while no chat is.
    bool isSelectedRow(int row) const override;

    // Opens the options menu of a chat at a point of the view (the menu's actions emit the signals).
    void showOptions(const QString& chatId, const QPoint& at);

signals:
    void openRequested(const nolvar::ChatSummary& chat);
    void shareRequested(const nolvar::ChatSummary& chat);
    void renameRequested(const nolvar::ChatSummary& chat);
    void deleteRequested(const nolvar::ChatSummary& chat);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void clickRow(int row, const QPointF& at) override;
    void openRowMenu(int row, const QPoint& at) override;
    bool deleteRow(int row) override;

private:
    struct Look : ListDelegate {
        const RecentList* list = nullptr;
        QList<QRectF> layOut(const QAbstractItemModel& model, int width) const override;
        void paint(QPainter& painter, const QModelIndex& index, const QRectF& rect,
                   const ListItemState& state, const QWidget* on) const override;
        QPainterPath ring(const QModelIndex& index, const QRectF& rect) const override;
    };

    void rebuild();
    void follow();
    int chatRow(const QString& chatId) const;

    AppModel& m_app;
    QList<ChatSummary> m_chats;
    ListRows m_rows;
    Look m_look;
    std::optional<QString> m_active;
};

} // namespace nolvar
