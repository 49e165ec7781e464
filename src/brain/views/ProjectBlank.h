#pragma once

#include <QAbstractButton>

namespace nolvar {

class PlainLineEdit;

// The entry's project: a brand badge, or a quiet "+ Project" button when it has none; pressing either
// opens a capsule field that commits when it loses the focus (Return too): the trimmed text is saved when
// it differs from the value, the empty text clearing the project. Without the right to edit, only the
// badge shows, and nothing at all for no project.
class ProjectBlank : public QAbstractButton {
    Q_OBJECT
public:
    ProjectBlank(const QString& value, bool can, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString& value);
    bool isOn() const { return m_on; }
    PlainLineEdit* field() const { return m_field; }
    // Commits an open field as a loss of the focus does (the page calls it when it closes).
    void finishEditing() { commit(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void saved(const QString& project);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();
    void commit();
    void refresh();

    QString m_value;
    bool m_can;
    bool m_on = false;
    PlainLineEdit* m_field;
};

} // namespace nolvar
