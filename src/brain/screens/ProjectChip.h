#pragma once

#include "design/PressStyle.h"

#include <QAbstractButton>

namespace nolvar {

// A project of the Brain's filter: its name and count on a capsule, in the brand colours while it is the
// project in force, which assistive technologies read as checked. Its action is clicked(); a click leaves
// the checked state to the filter.
class ProjectChip : public QAbstractButton {
    Q_OBJECT
public:
    ProjectChip(const QString& name, qint64 count, bool current, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    qint64 count() const { return m_count; }
    bool isCurrent() const { return m_current; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    QString m_name;
    qint64 m_count;
    bool m_current;
    PressStyle m_press;
};

} // namespace nolvar
