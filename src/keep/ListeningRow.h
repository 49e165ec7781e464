#pragma once

#include <QWidget>

namespace nolvar {

// The row that stands in for the ask box while the user speaks: level bars and what was heard so far
// (or a waiting text), on the surface colour with an accent outline.
class ListeningRow : public QWidget {
    Q_OBJECT
public:
    explicit ListeningRow(QWidget* parent = nullptr);

    // `heard` empty shows the muted waiting text.
    void setContent(const QString& heard, const QString& waiting, double level);
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_heard;
    QString m_waiting;
    double m_level = 0;
};

} // namespace nolvar
