#pragma once

#include "client/Me.h"
#include "people/PersonRow.h"

#include <QAbstractButton>

#include <optional>

namespace nolvar {

// One person of the directory as a card: the initials, the name (with a lock for a person in the user's
// personal space of a team workspace), the role line, and the e-mail, phone, LinkedIn and website that are
// filled in. The whole card is one button that opens the person; it fills while the pointer is over it.
class PersonCard : public QAbstractButton {
    Q_OBJECT
public:
    PersonCard(const PersonRow& person, const std::optional<Me>& me, QWidget* parent = nullptr);

    static constexpr double radius = 14;

    const PersonRow& person() const { return m_person; }
    bool isHovered() const { return m_hover; }
    // The contact lines shown, in order.
    QStringList contacts() const { return m_contacts; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PersonRow m_person;
    QStringList m_contacts;
    bool m_hover = false;
};

} // namespace nolvar
