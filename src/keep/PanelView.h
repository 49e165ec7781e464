#pragma once

#include "ask/composer/Composer.h"
#include "ask/views/FollowUpDock.h"
#include "design/Metrics.h"

#include <QPointer>

#include <QWidget>
#include <array>
#include <optional>

class QLabel;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace nolvar {

class IconButton;
class KeepDock;
class ListeningRow;
class MarkdownView;
class QuickAsk;
class Thinking;
class Transition;

// Everything the quick-ask panel shows, from top to bottom: the chat's title bar and transcript (the chat
// screen's own question and answer views, growing to `ceiling` and scrolling beyond) on the canvas card, then
// the ask box, or the listening row while the user speaks. Between them, the keep card of a screen keep or
// else what the last answer waits for. The ask box is made anew whenever the controller bumps `shown`. It
// reports its own height, the 32 point margin included, after every layout.
class PanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 600;
    static constexpr int margin = Spacing::xxl;

    PanelView(QuickAsk& quick, int ceiling, QWidget* parent = nullptr);

    bool hasContent() const;
    bool isListening() const;
    QString placeholder() const;
    QString title() const;

    Composer* composer() const { return m_composer; }
    ListeningRow* listeningRow() const { return m_listening; }
    KeepDock* keepDock() const { return m_dock; }
    // The open action card or the quick replies of the last answer; none without an app model.
    FollowUpDock* followUp() const { return m_followUp; }
    IconButton* openButton() const { return m_open; }
    IconButton* newChatButton() const { return m_newChat; }
    QScrollArea* transcript() const { return m_scroll; }
    // The question and answer views, one a message, in order.
    const QList<QWidget*>& rows() const { return m_rowViews; }
    // The answer being written, while it streams.
    MarkdownView* liveView() const { return m_live; }
    int reportedHeight() const { return m_reported; }
    // Whether its window is cut to the canvas card, where no compositing manager runs.
    bool isCut() const { return m_cut; }

signals:
    void heightChanged(int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuildComposer();
    void cutWindow();
    void syncRows();
    void refresh();
    void refreshLive();
    // A keep that did not go through hands its note back to the note box.
    void giveNoteBack();
    void scheduleMeasure();
    void measure();
    void scrollToEnd();
    bool keepShown() const;
    // Eases in what changed face: the canvas card, the bottom row, the middle row.
    void ease(bool content, bool listening, bool keep);

    QuickAsk& m_quick;
    int m_ceiling;
    QWidget* m_card = nullptr;
    QWidget* m_titleBar = nullptr;
    QLabel* m_title = nullptr;
    IconButton* m_open = nullptr;
    IconButton* m_newChat = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_rowViews; // one a message, in order
    QWidget* m_thinkingRow = nullptr;
    MarkdownView* m_live = nullptr;
    KeepDock* m_dock = nullptr;
    QSpacerItem* m_dockGap = nullptr;
    QPointer<FollowUpDock> m_followUp;
    QVBoxLayout* m_bottom = nullptr;
    QPointer<Composer> m_composer;
    ListeningRow* m_listening = nullptr;
    bool m_measureQueued = false;
    Transition* m_canvas = nullptr;            // how much of the canvas card shows
    std::optional<std::array<bool, 3>> m_face; // content, listening, keep shown, as last drawn
    int m_reported = 0;
    bool m_cut = false;
};

} // namespace nolvar
