#pragma once

#include "design/Metrics.h"
#include "people/PersonRow.h"

#include <QRectF>
#include <QStringList>

class QPainter;
class QWidget;

namespace nolvar {

// One person of the directory as it is drawn: the initials, the name (with a lock for a person in the user's
// personal space of a team workspace), the role line, and the e-mail, phone, LinkedIn and website that are
// filled in, on the surface colour while hovered. The grid that holds the cards draws only those in view.
struct PersonCard {
    PersonRow person;
    bool own = false;
    bool hover = false;
    bool pressed = false;

    static constexpr int padding = 12;
    static constexpr int avatarSize = 36;
    static constexpr double radius = Radius::card;

    // The contact lines shown, in order: the e-mail and phone as stored, the links as linkText shows them.
    static QStringList contacts(const PersonRow& person);
    // The card's height at a width: a long phone number wraps onto more lines.
    static int height(const PersonRow& person, int width);
    // The lines the phone number takes on a card `width` wide.
    static int phoneLineCount(const QString& phone, int width);

    void paint(QPainter& painter, const QRectF& rect, const QWidget* on) const;

    friend bool operator==(const PersonCard&, const PersonCard&) = default;
};

} // namespace nolvar
