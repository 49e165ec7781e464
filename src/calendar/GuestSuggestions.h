#pragma once

#include "client/JSON.h"
#include "design/Metrics.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace nolvar {

// One member offered as a guest: the name (else the e-mail) over the e-mail, on a rounded fill while
// hovered or pressed. It never takes the focus, so the guest field keeps it while a row is clicked.
class SuggestionRow : public QAbstractButton {
    Q_OBJECT
public:
    SuggestionRow(const JSON& member, QWidget* parent = nullptr);

    const JSON& member() const { return m_member; }
    QString nameText() const;
    QString emailText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    JSON m_member;
    bool m_hover = false;
};

// The list of suggested members under the guest field, with its arrow on the field's bottom edge. It is a
// child of the window, above everything else in it, rather than a window of its own: a popup window would
// take the focus from the field, and the field commits what is typed when it loses the focus.
class GuestSuggestions : public QWidget {
    Q_OBJECT
public:
    explicit GuestSuggestions(QWidget* window);

    static constexpr int minWidth = 220;
    static constexpr int arrowHeight = Spacing::sm;
    static constexpr int margin = Spacing::smPlus; // room for the shadow

    void setMembers(const JSONArray& members);
    QList<SuggestionRow*> rows() const { return m_rows; }
    // Shows the list under `anchor` (in the same window), above the window's other children.
    void showUnder(QWidget* anchor);

signals:
    void picked(const nolvar::JSON& member);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_column;
    QList<SuggestionRow*> m_rows;
    double m_arrowX = 0;
};

} // namespace nolvar
