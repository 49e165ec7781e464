#pragma once

#include <QString>
#include <QWidget>

namespace nolvar {

// Where an entry came from: the product's logo (or a window for this computer, a speech bubble for any
// other source) and the source's name, with the place inside it (a channel) where there is one. The short
// form shows the place alone, in 11 points; the long one the sentence "From <name>, <place>", in 13. Either
// way assistive technologies read the sentence.
class SourceMark : public QWidget {
public:
    // `name` is what sourceLabel gives for the source and place.
    SourceMark(const QString& source, const QString& name, const QString& place, bool shortForm,
               QWidget* parent = nullptr);

    // The place shown: none for this computer's source, whose name already is its place.
    static QString shownPlace(const QString& source, const QString& place);
    // "From " and the name, then ", " and the shown place when there is one.
    static QString sentence(const QString& source, const QString& name, const QString& place);
    // Whether the source has a product logo.
    static bool hasLogo(const QString& source);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_source;
    QString m_text;
    bool m_short;
};

} // namespace nolvar
