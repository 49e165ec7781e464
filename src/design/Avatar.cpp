#include "design/Avatar.h"

#include "design/Decorative.h"
#include "design/Fonts.h"
#include "design/Palette.h"
#include "design/Picture.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace nolvar {

namespace {

// The initials on a disc of the brand's soft colour.
class InitialsDisc : public QWidget {
public:
    InitialsDisc(const QString& initials, int fontSize) : m_initials(initials), m_fontSize(fontSize) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::brandSoft.on(this));
        p.drawEllipse(QRectF(rect()));
        p.setPen(Palette::brandText.on(this));
        p.setFont(systemFont(m_fontSize, semibold));
        p.drawText(QRectF(rect()), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
    int m_fontSize;
};

} // namespace

QString firstCharacterUpper(const QString& text) {
    if (text.isEmpty())
        return {};
    // A letter with its combining accent, or an emoji of several code units, is one grapheme and
    // stays whole. Upper-casing can lengthen the result: "ß" becomes "SS".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : 1).toUpper();
}

QString Avatar::initials(const QString& name) {
    QStringList words;
    QString word;
    for (QChar c : name) {
        // "ana.lee@x" splits into "ana", "lee" and "x" and gives "AL". Separators in a row add no
        // empty words, and a name of separators alone gives no initials.
        if (c == u' ' || c == u'@' || c == u'.') {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    // The last word has no separator after it to close it.
    if (!word.isEmpty())
        words.append(word);
    QString result;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        result += firstCharacterUpper(words[i]);
    return result;
}

Avatar::Avatar(const QString& src, const QString& name, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size) {
    setDecorative(this);
    setFixedSize(size, size);
    m_picture = new Picture(src, new InitialsDisc(initials(name), initialsSize(size)), this);
    // Half the side as radius makes the square a circle; dividing by 2.0 keeps the half for odd
    // sizes (25 gives 12.5).
    m_picture->setCornerRadius(size / 2.0);
    m_picture->setGeometry(0, 0, size, size);
}

} // namespace nolvar

#include "moc_Avatar.cpp"
