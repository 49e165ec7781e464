/*
 * Shows a square mark for a space: the account's avatar for a personal space, otherwise the
 * space's logo with a letter tile as its companion. The constructor picks one of the two children
 * from the space's kind and stretches it over the whole widget. The choice is made once, so a
 * changed space or account needs a new mark.
 */
#include "design/SpaceMark.h"

#include "design/Avatar.h"
#include "design/Decorative.h"
#include "design/Fonts.h"
#include "design/Palette.h"
#include "design/Picture.h"
#include "design/Shapes.h"

#include <QPainter>

namespace nolvar {

namespace {

class LetterTile : public QWidget {
public:
    LetterTile(const QString& letter, int fontSize) : m_letter(letter), m_fontSize(fontSize) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The same radius as the picture's corners below, so tile and logo have one outline.
        p.fillPath(roundedPath(QRectF(rect()), SpaceMark::tileRadius), Palette::brandSoft.on(this));
        p.setPen(Palette::brandText.on(this));
        p.setFont(systemFont(m_fontSize, semibold));
        p.drawText(QRectF(rect()), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
    int m_fontSize;
};

// Strips spaces and tabs only; other whitespace such as a line break stays. "\t Ab " gives start 2
// and end 4, hence "Ab"; a text of blanks alone ends with start equal to end and gives an empty
// string.
QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString SpaceMark::letter(const QString& name) {
    return firstCharacterUpper(trimBlanks(name));
}

std::pair<QString, QString> SpaceMark::personalAvatar(const std::optional<Me>& me) {
    // Without an account both strings are empty; with one, the email stands in for an empty name.
    if (!me)
        return {};
    const Me::Account& account = me->account;
    return {account.avatar, account.name.isEmpty() ? account.email : account.name};
}

SpaceMark::SpaceMark(const Space& space, const std::optional<Me>& me, int size, QWidget* parent)
    : QWidget(parent), m_size(size) {
    setDecorative(this);
    setFixedSize(size, size);
    QWidget* mark = nullptr;
    if (space.kind == QLatin1String("personal")) {
        const auto [src, name] = personalAvatar(me);
        mark = new Avatar(src, name, size, this);
    } else {
        auto* picture =
            new Picture(space.logo, new LetterTile(letter(space.name), Avatar::initialsSize(size)), this);
        picture->setCornerRadius(tileRadius);
        mark = picture;
    }
    // No layout manages the child, so it is placed by hand; the fixed size set above keeps this
    // geometry right.
    mark->setGeometry(0, 0, size, size);
}

} // namespace nolvar

#include "moc_SpaceMark.cpp"
