#pragma once

#include "ask/composer/FieldState.h"
#include "ask/model/ChatDrafts.h"

#include <QRectF>
#include <QTextCharFormat>
#include <QTextEdit>

#include <functional>
#include <optional>

class QMenu;

namespace nolvar {

class FieldControl;

// The multi-line input in which a question is written. Besides plain text it holds at most one subject
// chip: one U+FFFC character drawn as a pill by a text object handler, carrying "id\ntitle". It reports
// its whole state after every edit and cursor move, hands Return, Up, Down, Tab and Escape to its owner
// first, reports focus, grows from one to ten lines and shows live dictated words at its end. Paste and
// drop bring plain text only. Every programmatic edit goes through replace(). Main thread only.
class MessageField : public QTextEdit {
    Q_OBJECT
public:
    // The chip's object type and the property that holds its value.
    static constexpr int chipObjectType = QTextFormat::UserObject + 1;
    static constexpr int chipValueProperty = QTextFormat::UserProperty + 1;
    static constexpr int removeZone = 28;
    static constexpr int fontSize = 15;
    static constexpr int unboundedWidth = 320;

    explicit MessageField(FieldControl& control, QWidget* parent = nullptr);
    ~MessageField() override;

    void setOnChange(std::function<void(const FieldState&)> onChange) { m_onChange = std::move(onChange); }
    void setOnFocus(std::function<void(bool)> onFocus) { m_onFocus = std::move(onFocus); }
    void setOnKey(std::function<bool(FieldKey)> onKey) { m_onKey = std::move(onKey); }

    // The state as it stands now.
    FieldState state() const;
    // The text storage length in UTF-16 units (block breaks count one).
    int storageLength() const;
    // The selection's end, clamped to the storage.
    int cursorPosition() const;

    // The operations of FieldControl.
    void focusField();
    void setFieldText(const QString& text, bool focus);
    void replaceToken(int count, const QString& text);
    void insertAbout(const QString& id, const QString& title, int back, bool atEnd);
    void beginDictation();
    void showDictation(const QString& words);
    // Takes the subject chip out, with the space after it where that space only separated it.
    void removeChip();
    // What the field holds, chip and selection included, to be put back by restore().
    AskDraft draft() const;
    // Holds `draft` in place of what it held, the focus left where it is. Nothing typed before can be
    // undone into it: the words of another chat never come back by an undo.
    void restore(const AskDraft& draft);

    std::optional<int> dictationMark() const { return m_dictationMark; }
    QString dictationLead() const { return m_dictationLead; }
    bool isHovering() const { return m_hovering; }

    // A chip value "id\ntitle" read back: none unless both parts are non-empty.
    static std::optional<About> parseChipValue(const QString& value);
    // The field's height for a width: one to ten lines of its text.
    int fitHeight(int width) const;
    // The first chip's frame and its remove zone (its last 28 points) in viewport coordinates.
    struct ChipRects {
        QRectF chip;
        QRectF remove;
    };
    std::optional<ChipRects> chipRects() const;
    // The chip's picture width budget and height for the current width.
    double chipWidthBudget() const;
    double chipHeight() const;
    bool isDark() const;

    // The field's context menu, with "Remove <title>" while it holds a chip; deletes itself when closed.
    QMenu* makeContextMenu(const QPoint& at);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class ChipHandler;
    friend class ChipObject;
    struct Chip {
        int position = 0;
        About about;
    };

    QTextCharFormat baseFormat() const;
    QTextCharFormat chipFormat(const QString& id, const QString& title) const;
    // Derives text and about over [0, end) of the storage.
    void derive(int end, QString* text, std::optional<About>* about) const;
    std::optional<Chip> firstChip() const;
    // Positions of every character carrying the chip object type.
    QList<int> chipPositions() const;
    std::pair<int, int> removalRange(int start, int end) const;
    // The one path of programmatic edits: replaces [start, end) with what `insert` writes, then puts the
    // cursor at `cursor` and reports.
    void replace(int start, int end, const std::function<void(QTextCursor&)>& insert, int cursor);
    void placeCursor(int position);
    void setFittedHeight(int width);
    void recolour();
    void publish();
    void resetTypingFormat();
    void setHovering(bool hovering);
    void redrawChip();
    bool isSpaceAt(int position) const;
    QChar storageChar(int position) const;

    FieldControl& m_control;
    ChipHandler* m_handler;
    std::function<void(const FieldState&)> m_onChange;
    std::function<void(bool)> m_onFocus;
    std::function<bool(FieldKey)> m_onKey;
    std::optional<int> m_dictationMark;
    QString m_dictationLead;
    bool m_hovering = false;
    bool m_composing = false;
    bool m_editing = false;
};

} // namespace nolvar
