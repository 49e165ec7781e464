#pragma once

#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace nolvar {

// The placeholder of the empty message field: its hints in turn, one every four seconds, each sliding up
// into place (a plain fade with reduced motion). Takes no clicks; hidden from assistive technologies.
class Hints : public QWidget {
    Q_OBJECT
public:
    static constexpr int periodMs = 4000;

    explicit Hints(const QStringList& hints, QWidget* parent = nullptr);

    QStringList hints() const { return m_hints; }
    // A change in the number of hints restarts the wait; the turn stays.
    void setHints(const QStringList& hints);
    int turn() const { return m_turn; }
    QString current() const;
    void advance();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restart();

    QStringList m_hints;
    int m_turn = 0;
    QString m_leaving;
    QTimer m_cycle;
    QVariantAnimation m_enter;
    QVariantAnimation m_leave;
};

} // namespace nolvar
