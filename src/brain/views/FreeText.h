#pragma once

#include "design/BrandText.h"
#include "design/TextStep.h"

#include <QWidget>

#include <utility>

namespace nolvar {

class GrowingEdit;
class RunLabel;

// A block of the entry page's text that turns into an editor when clicked (title, summary, analysis,
// people). The caller owns the value: an edit is reported once, when the editor loses the keyboard focus,
// trimmed and only when it differs (saved), and every edit's end is reported (done). Escape puts the value
// back; in a one-line block Return ends the edit and line feeds are saved as spaces. A text that may be
// edited is a Tab stop read as a button: Return begins the edit, and a character typed on it begins the
// edit and lands in it, over what a drag selected in the text. A click anywhere on the block begins the edit
// with the caret where the click was.
// Escape, or Return in a one-line block, gives the focus back to the text.
class FreeText : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool can = false;
        QString label;
        bool single = false;
        bool heading = false;
        TextStep step = TextStep::base;
        bool muted = false;
        bool autoFocus = false;
        // What an edit begun by `autoFocus` selects (anchor, caret) in the value; its end when -1.
        std::pair<int, int> startAt{-1, -1};
    };
    FreeText(const QString& value, Options options, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    // The caller's new value; the draft follows it unless the editor holds the focus.
    void setValue(const QString& value);
    bool isEditing() const { return m_editing; }
    QString draft() const;
    GrowingEdit* editor() const { return m_editor; }
    RunLabel* display() const { return m_display; }
    // The text style of a block: the page heading, or a step in the plain or muted colour.
    static BrandText style(const Options& options);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Starts editing with the caret at the end of the text (nothing when the block may not be edited).
    void beginEditing() { beginEditing(-1); }
    // Starts editing with the caret before the character at `caret` of the value; at its end when out of
    // range.
    void beginEditing(int caret) { beginEditing(caret, caret); }
    // Starts editing with the value from `anchor` to `caret` selected, as a drag over the text left it, so
    // that what is typed replaces it; the caret alone when they are equal, at the end when out of range.
    void beginEditing(int anchor, int caret);
    // Ends an edit as a loss of the focus does: what is typed is reported (saved) when it changed. The
    // page calls it when it closes, so that text typed there is not lost with it.
    void finishEditing() { commit(); }

signals:
    void saved(const QString& text);
    void done();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commit();
    void endByKeys();
    void refresh();

    QString m_value;
    Options m_options;
    bool m_editing = false;
    bool m_shown = false;
    // The editor still shows: an edit left by a press elsewhere keeps its height until the release, so
    // that nothing moves under the pointer while it selects.
    bool m_editorShown = false;
    bool m_refreshOnRelease = false;
    QPoint m_pressAt;
    RunLabel* m_display;
    GrowingEdit* m_editor;
};

} // namespace nolvar
