#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QScrollArea>
#include <QUuid>
#include <QVariantAnimation>

#include <optional>

namespace nolvar {

class Seance;
struct SeanceLine;
class BrandLabel;
class TokenLabel;

// The live transcript of the séance: each final line with its time and, when the séance is two-sided, who
// spoke ("Other side", or the user's first name, or "You"), then the words still being heard on each side,
// or a short text while nothing has been heard. It follows the transcript to its newest line. With `inset`
// it shows its heading and a margin of 20 points.
class TranscriptPanel : public QScrollArea {
    Q_OBJECT
public:
    TranscriptPanel(Seance& seance, const QString& me, bool inset, QWidget* parent = nullptr);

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    class LineRow;
    void syncLines();
    void syncPreviews();
    void syncSpeakers();
    void syncEmpty();
    void applyTextSize();
    void scrollToEnd(bool animated);
    void follow();
    LineRow* makeRow(const SeanceLine& line);

    Seance& m_seance;
    QString m_me;
    bool m_inset;
    bool m_compact = false;
    QWidget* m_content;
    BrandLabel* m_heading = nullptr;
    QList<LineRow*> m_rows;
    QMap<QString, TokenLabel*> m_previews;
    TokenLabel* m_empty;
    QWidget* m_end;
    // Set when the newest line should come into view once the layout has the new height.
    enum class Follow { none, jump, glide };
    Follow m_follow = Follow::none;
    QDeadlineTimer m_followUntil;
    QVariantAnimation m_glide;
};

} // namespace nolvar
