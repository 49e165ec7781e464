#pragma once

#include "client/JSON.h"

#include <QAbstractButton>
#include <QWidget>

namespace nolvar {

// The picture of a project (or of a shipped item): its icon when it has one, else the first letter of its
// name on the brand tint.
QWidget* makeProjectIcon(const JSON& p, int size);

// One project of the list: icon, name, and when it was last heard from ("Waiting" before it ever was).
// The whole row opens the project.
class ProjectRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProjectRow(const JSON& project, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};

// "Projects": one row per project, in the reply's order.
class ProjectRows : public QWidget {
    Q_OBJECT
public:
    explicit ProjectRows(const JSONArray& projects, QWidget* parent = nullptr);

signals:
    void openRequested(const nolvar::JSON& project);
};

// "What shipped": the shipped items by runs of days, each with its project's picture, the project's
// name as the item gives it, the line and the time.
class WhatShipped : public QWidget {
    Q_OBJECT
public:
    WhatShipped(const JSONArray& shipped, const JSONArray& projects, QWidget* parent = nullptr);
};

} // namespace nolvar
