/*
 * Measures and paints one person's card: initials on a disc, name and role beside it, and under
 * them a line for each contact filled in. The grid first asks height for the card's size and later
 * calls paint with the rectangle it made from it, so the two must add up the same pieces. Both
 * take their line heights, gaps and phone wrapping from the helpers at the top; a change to
 * spacing in one needs the same change in the other. The phone is the only text that wraps, the
 * name, role and other contacts being cut with an ellipsis.
 */
#include "people/views/PersonCard.h"

#include "design/Appearance.h"
#include "design/Avatar.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"
#include "people/PeopleText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

namespace nolvar {

namespace {

// The avatar's 36 plus the 12 beside it, so the contacts start at the same left edge as the name.
constexpr int contactIndent = 48;
constexpr int contactIcon = 13;
constexpr int contactGap = 4;
constexpr int blockGap = 6;

QFont nameFont() {
    return systemFont(15, semibold);
}
QFont roleFont() {
    return systemFont(13);
}
QFont contactFont() {
    return systemFont(11);
}

double lineOf(const QFont& font) {
    // Rounded up, so a fractional font height never makes a line too low for its text.
    return std::ceil(QFontMetricsF(font).height());
}

double headHeight() {
    // With lines of 18 and 16 the avatar's 36 decides; with 20 and 17 the text does, at 37.
    return std::max<double>(PersonCard::avatarSize, lineOf(nameFont()) + lineOf(roleFont()));
}

double contactLine() {
    return std::max<double>(contactIcon, lineOf(contactFont()));
}

// The width a contact's text has on a card `cardWidth` wide.
double contactWidth(double cardWidth) {
    // A card 300 wide leaves 209: 300 less 24 of padding, 48 of indent, 13 of icon and 6 of space.
    // The floor keeps the layout's width positive on a very narrow card.
    return std::max(1.0, cardWidth - 2 * PersonCard::padding - contactIndent - contactIcon - 6);
}

// A phone number wraps, at spaces when it can and anywhere when it must.
QTextOption phoneWrap() {
    // Measuring and painting share these options, so the number breaks into the same lines in
    // both.
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

int phoneLines(const QString& phone, double width) {
    QTextLayout layout(phone, contactFont());
    layout.setTextOption(phoneWrap());
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line needs its width before the next is created, since the width decides where the
        // next one starts.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

// The height of the phone's row: the icon beside its first line, the number on as many lines as it needs.
double phoneHeight(const QString& phone, double width) {
    return std::max<double>(contactIcon, phoneLines(phone, width) * lineOf(contactFont()));
}

} // namespace

int PersonCard::phoneLineCount(const QString& phone, int width) {
    return phoneLines(phone, contactWidth(width));
}

QStringList PersonCard::contacts(const PersonRow& person) {
    QStringList out;
    if (!person.email.isEmpty())
        out.append(person.email);
    if (!person.phone.isEmpty())
        out.append(person.phone);
    if (!person.linkedin.isEmpty())
        out.append(linkText(person.linkedin));
    if (!person.website.isEmpty())
        out.append(linkText(person.website));
    return out;
}

int PersonCard::height(const PersonRow& person, int width) {
    const qsizetype lines = contacts(person).size();
    // An example with a head of 36 and contact lines of 14: an e-mail and a phone on two lines
    // give 24 + 36 + 6 + 28 + 4 = 98, and the phone's second line adds 14, making 112.
    double h = 2 * padding + headHeight();
    if (lines > 0)
        h += blockGap + lines * contactLine() + (lines - 1) * contactGap;
    // The phone is already counted as one contact line above, so only what it needs beyond that is
    // added.
    if (!person.phone.isEmpty())
        h += phoneHeight(person.phone, contactWidth(width)) - contactLine();
    return int(std::ceil(h));
}

void PersonCard::paint(QPainter& painter, const QRectF& rect, const QWidget* on) const {
    const bool dark = Appearance::isDark(on);
    // The same painter goes on to other cards, so the opacity, font and pen set here are undone at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled before the opacity changes, so the background stays solid while a pressed card's
    // content dims.
    if (hover) {
        QPainterPath shape;
        shape.addRoundedRect(rect, radius, radius);
        painter.fillPath(shape, Palette::surface.resolve(dark));
    }
    // The label dims while the card is held down.
    painter.setOpacity(pressed ? 0.7 : 1.0);

    const QRectF inner = rect.adjusted(padding, padding, -padding, -padding);
    const double head = headHeight();
    const QRectF disc(inner.left(), inner.top() + (head - avatarSize) / 2, avatarSize, avatarSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::brandSoft.resolve(dark));
    painter.drawEllipse(disc);
    painter.setPen(Palette::brandText.resolve(dark));
    painter.setFont(systemFont(Avatar::initialsSize(avatarSize), semibold));
    painter.drawText(disc, Qt::AlignCenter, Avatar::initials(person.name));

    // The name and the role, centred beside the disc.
    const double textLeft = inner.left() + avatarSize + 12;
    const double textWidth = std::max(0.0, inner.right() - textLeft);
    const double nameH = lineOf(nameFont());
    const double roleH = lineOf(roleFont());
    // The disc and the two text lines are each centred in the head, so whichever is lower sits in
    // the middle of the other.
    const double top = inner.top() + (head - nameH - roleH) / 2;
    painter.setFont(nameFont());
    const QFontMetricsF nameMetrics(nameFont());
    // The lock's 12 and the 6 before it are kept free before the name is cut: of 200 points, an
    // own person's name gets 182.
    const double lockRoom = own ? 6 + 12 : 0;
    const QString name =
        nameMetrics.elidedText(person.name, Qt::ElideRight, std::max(0.0, textWidth - lockRoom));
    painter.setPen(Palette::text.resolve(dark));
    painter.drawText(QRectF(textLeft, top, textWidth, nameH), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (own) {
        // Measured on the name as cut, so the lock follows the text actually drawn.
        const double x = textLeft + nameMetrics.horizontalAdvance(name) + 6;
        paintIcon(painter, Lucide::named(u"lock"), QRectF(x, top + (nameH - 12) / 2, 12, 12), iconWeight,
                  Palette::textFaint.resolve(dark));
    }
    painter.setFont(roleFont());
    painter.setPen(Palette::textMuted.resolve(dark));
    painter.drawText(QRectF(textLeft, top + nameH, textWidth, roleH), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(roleFont()).elidedText(roleLine(person), Qt::ElideRight, textWidth));

    // The contact lines, under the name.
    const struct {
        // A reference and not a copy, because the phone's row is recognised below by the address
        // of its field.
        const QString& value;
        const char16_t* icon;
        bool link;
    } rows[] = {{person.email, u"mail", false},
                {person.phone, u"phone", false},
                {person.linkedin, u"linkedin", true},
                {person.website, u"globe", true}};
    double y = inner.top() + head + blockGap;
    const double left = inner.left() + contactIndent;
    const double width = std::max(0.0, inner.right() - left - contactIcon - 6);
    const double line = contactLine();
    const QColor muted = Palette::textMuted.resolve(dark);
    painter.setFont(contactFont());
    for (const auto& row : rows) {
        // A missing contact takes no space, just as contacts leaves it out of the count used for
        // the height.
        if (row.value.isEmpty())
            continue;
        paintIcon(painter, Lucide::named(row.icon),
                  QRectF(left, y + (line - contactIcon) / 2, contactIcon, contactIcon), iconWeight, muted);
        painter.setPen(muted);
        const QString text = row.link ? linkText(row.value) : row.value;
        // Comparing addresses finds the phone even when another field holds the same text.
        if (&row.value == &person.phone) {
            const double high = phoneHeight(text, width);
            // Centres the first line on the icon's row when the icon is the taller: a line of 13
            // and text of 11 start it 1 lower.
            const double first = (line - lineOf(contactFont())) / 2;
            painter.drawText(QRectF(left + contactIcon + 6, y + first, width, high), text, phoneWrap());
            // Moves on by the full wrapped height, which is the extra that height reserved.
            y += std::max(line, high) + contactGap;
            continue;
        }
        painter.drawText(QRectF(left + contactIcon + 6, y, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(contactFont()).elidedText(text, Qt::ElideRight, width));
        y += line + contactGap;
    }
    painter.restore();
}

} // namespace nolvar
