#pragma once

#include <QAbstractButton>

namespace nolvar {

class PlainLineEdit;

// The project of an entry the user may edit: a brand badge, or a quiet "+ Project" button when it has
// none; pressing either opens a capsule field that commits when it loses the focus: the trimmed text is
// saved when it differs from the value, the empty text clearing the project. Return in the field gives the
// keys back to the button. (A reader's project is a plain badge of the page's.)
class ProjectBlank : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProjectBlank(const QString& value, QWidget* parent = nullptr);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open();
    void commit();
    void refresh();

    QString m_value;
    bool m_on = false;
    PlainLineEdit* m_field;
};

} // namespace nolvar
