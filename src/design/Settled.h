#pragma once

#include "design/Spinner.h"

#include <QWidget>

namespace nolvar {

struct Lucide;
class TokenLabel;

// A one-line pill telling the state an action has reached (done, off or still busy), with an optional
// trailing control.
class Settled : public QWidget {
    Q_OBJECT
public:
    enum class Tone { done, off, busy };

    Settled(Tone tone, const Lucide& icon, const QString& text, QWidget* action = nullptr,
            QWidget* parent = nullptr);

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Dot;
    Tone m_tone;
    Dot* m_dot;
    TokenLabel* m_label;
};

} // namespace nolvar
