#include "people/views/PersonCard.h"

#include "design/Avatar.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/OwnMark.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"
#include "people/PeopleText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace nolvar {

PersonCard::PersonCard(const PersonRow& person, const std::optional<Me>& me, QWidget* parent)
    : QAbstractButton(parent), m_person(person) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(person.name);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* content = new QWidget(this);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new Avatar(QString(), person.name, 36));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto* name = new TokenLabel(person.name, systemFont(15, semibold), Palette::text);
    name->setObjectName(QStringLiteral("name"));
    nameRow->addWidget(name);
    nameRow->addWidget(new OwnMark(me, person.workspaceId));
    nameRow->addStretch(1);
    names->addLayout(nameRow);
    auto* role = new TokenLabel(roleLine(person), systemFont(13), Palette::textMuted);
    role->setObjectName(QStringLiteral("role"));
    names->addWidget(role);
    head->addLayout(names, 1);
    column->addLayout(head);

    struct Contact {
        QString value;
        const char16_t* icon;
        bool link;
    };
    const Contact contacts[] = {{person.email, u"mail", false},
                                {person.phone, u"phone", false},
                                {person.linkedin, u"linkedin", true},
                                {person.website, u"globe", true}};
    auto* block = new QVBoxLayout;
    block->setContentsMargins(48, 0, 0, 0);
    block->setSpacing(4);
    for (const Contact& contact : contacts) {
        if (contact.value.isEmpty())
            continue;
        const QString text = contact.link ? linkText(contact.value) : contact.value;
        m_contacts.append(text);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new Icon(Lucide::named(contact.icon), 13, iconWeight, Palette::textMuted));
        auto* label = new TokenLabel(text, systemFont(11), Palette::textMuted);
        if (contact.icon == std::u16string_view(u"phone"))
            label->setWordWrap(true);
        line->addWidget(label, 1);
        block->addLayout(line);
    }
    if (!m_contacts.isEmpty())
        column->addLayout(block);
    else
        delete block;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    // The label dims while the card is held down.
    auto* dim = new QGraphicsOpacityEffect(content);
    dim->setOpacity(1);
    content->setGraphicsEffect(dim);
    connect(this, &QAbstractButton::pressed, dim, [dim] { dim->setOpacity(0.7); });
    connect(this, &QAbstractButton::released, dim, [dim] { dim->setOpacity(1); });
}

void PersonCard::paintEvent(QPaintEvent*) {
    if (!m_hover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, Palette::surface.on(this));
}

void PersonCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void PersonCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

} // namespace nolvar
