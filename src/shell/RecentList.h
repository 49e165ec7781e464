#pragma once

#include "client/ChatSummary.h"
#include "shell/RecentRow.h"

#include <QAbstractScrollArea>
#include <QList>

#include <functional>
#include <optional>

namespace nolvar {

class AppModel;

// The sidebar's recent chats, grouped by age under their section titles, scrolling without indicators.
// Only the rows in view are drawn, so a long list costs no more than a short one.
class RecentList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit RecentList(AppModel& app, QWidget* parent = nullptr);

    static constexpr int sectionGap = 16;

    // One line of the list: a section title or a chat.
    struct Line {
        std::optional<QString> header;
        int chat = -1; // index into chats()
        QRectF rect;   // in content coordinates
    };

    const QList<ChatSummary>& chats() const { return m_chats; }
    const QList<Line>& lines() const { return m_lines; }
    QStringList sectionTitles() const;
    // The chat's row in viewport coordinates; none when it is not listed.
    std::optional<QRectF> rowRect(const QString& chatId) const;
    std::optional<QString> hoveredId() const;
    std::optional<QString> activeId() const { return m_active; }
    // The row drawn for a chat, with its hover and current state.
    std::optional<RecentRow> row(const QString& chatId) const;
    int contentHeight() const { return m_height; }

    // Opens the options menu of a chat at a point of the viewport (the menu's actions emit the signals).
    void showOptions(const QString& chatId, const QPoint& at);

    QSize sizeHint() const override { return {200, 200}; }

signals:
    void openRequested(const nolvar::ChatSummary& chat);
    void shareRequested(const nolvar::ChatSummary& chat);
    void renameRequested(const nolvar::ChatSummary& chat);
    void deleteRequested(const nolvar::ChatSummary& chat);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void rebuild();
    void follow();
    int lineAt(const QPoint& viewportPoint) const;
    qsizetype firstLineBelow(double contentY) const;
    void setHover(int chat);

    AppModel& m_app;
    QList<ChatSummary> m_chats;
    QList<Line> m_lines;
    std::optional<QString> m_active;
    int m_hover = -1;
    int m_pressed = -1;
    int m_height = 0;
};

} // namespace nolvar
