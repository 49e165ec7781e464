#pragma once

#include "seance/SeanceState.h"

#include <QWidget>

#include <optional>

namespace nolvar {

class ListeningBar;
class MButton;
class NoticeLine;
class Seance;
class Spinner;
class TokenLabel;

// The bar pinned under the séance screen's notes: the message line (a failed start, the screen's send
// error, or the note of a capture that stopped by itself), then what the séance's state offers: the
// listening bar, a waiting row, Delete and Send, or Start listening.
class SeanceBar : public QWidget {
    Q_OBJECT
public:
    enum class Face { listening, waiting, actions, start };

    explicit SeanceBar(Seance& seance, QWidget* parent = nullptr);

    static constexpr int maxWidth = 760;

    // The screen's last send failure, shown while the séance has no failed state.
    void setError(const std::optional<QString>& error);
    void setCompactLook(bool compact);
    // Reads the séance again. When the séance's state changed, what comes into the bar fades in.
    void refresh();

    Face face() const { return m_face; }
    // The message shown now; none when there is none.
    std::optional<QString> message() const;
    NoticeLine* messageLabel() const { return m_message; }
    ListeningBar* listeningBar() const { return m_listening; }
    TokenLabel* waitingLabel() const { return m_waitingText; }
    MButton* deleteButton() const { return m_delete; }
    MButton* sendButton() const { return m_send; }
    MButton* startButton() const { return m_start; }

signals:
    void startRequested();
    void stopRequested();
    void sendRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Gives the keys to the face just shown.
    void handKeys();

    Seance& m_seance;
    // The keys wait for the face just shown to have a control to take them (Stop while preparing).
    bool m_handingKeys = false;
    std::optional<QString> m_error;
    bool m_compact = false;
    Face m_face = Face::start;
    SeanceState m_state;
    QWidget* m_column;
    NoticeLine* m_message;
    ListeningBar* m_listening;
    QWidget* m_waiting;
    Spinner* m_spinner;
    TokenLabel* m_waitingText;
    QWidget* m_actions;
    MButton* m_delete;
    MButton* m_send;
    MButton* m_start;
};

} // namespace nolvar
