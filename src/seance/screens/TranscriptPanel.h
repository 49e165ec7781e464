#pragma once

#include <QListView>
#include <QVariantAnimation>

#include <optional>

namespace nolvar {

class Seance;

// The live transcript of the séance: each final line with its time and, when the séance is two-sided, who
// spoke ("Other side", or the user's first name, or "You"), then the words still being heard on each side,
// or a short text while nothing has been heard. It follows the transcript to its newest line. With `inset`
// it shows its heading and a margin of 20 points.
//
// A two-hour séance holds thousands of lines, so the rows are items of a list view painted by one delegate:
// only the rows in view are drawn, and each row's height is measured once for the panel's width. Lines can
// be selected and copied (Ctrl+C or the context menu).
class TranscriptPanel : public QListView {
    Q_OBJECT
public:
    TranscriptPanel(Seance& seance, const QString& me, bool inset, QWidget* parent = nullptr);
    ~TranscriptPanel() override;

    void setMe(const QString& me);

    // Some line is on the far side, or call capture is on while the séance prepares or listens.
    static bool twoSided(const Seance& seance);
    // "Other side" for the far side, else the first name, or "You" without one.
    static QString speaker(const QString& label, const QString& me);

    // What the panel shows, for tests: one text per line row ("time · speaker · text" pieces joined by
    // " | "), the previews and the empty text (none when hidden).
    QStringList rowTexts() const;
    QStringList previewTexts() const;
    std::optional<QString> emptyText() const;
    bool hasHeading() const;
    // The words of the selected lines, one line each: what Copy puts on the clipboard.
    QString selectedText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void doItemsLayout() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Model;
    class Delegate;
    void syncLines();
    void syncPreviews();
    void syncSides();
    void syncEmpty();
    // Row heights depend on the width and the text size; measure them again.
    void relayout();
    void copySelection();
    void scrollToEnd(bool animated);
    void follow();

    Seance& m_seance;
    QString m_me;
    bool m_compact = false;
    Model* m_model;
    Delegate* m_delegate;
    int m_measuredWidth = -1;
    // Set when the newest line should come into view once the layout has the new height.
    enum class Follow { none, jump, glide };
    Follow m_follow = Follow::none;
    QVariantAnimation m_glide;
};

} // namespace nolvar
