#pragma once

#include "client/Me.h"

#include <QWidget>

#include <optional>

class QLineEdit;

namespace nolvar {

class DayPicker;
class MButton;
class OwnToggle;
class TokenLabel;

// The card at the top of the open list where a task is written: its title, who does it, when, the personal-
// space switch (in a team workspace) and "Add". It only holds what is typed and asks to add; the list sends.
class TaskAddRow : public QWidget {
    Q_OBJECT
public:
    explicit TaskAddRow(const std::optional<Me>& me, QWidget* parent = nullptr);

    QString title() const;
    QString owner() const;
    QString due() const;
    bool personal() const;
    // Empties the title, owner and due day; the personal switch stays as it is.
    void clear();
    void setMe(const std::optional<Me>& me);
    void focusTitle();

    QLineEdit* titleEdit() const { return m_title; }
    QLineEdit* ownerEdit() const { return m_owner; }
    DayPicker* duePicker() const { return m_due; }
    OwnToggle* ownToggle() const { return m_own; }
    MButton* addButton() const { return m_add; }

signals:
    // "Add" or Return in the title, with a title that is not blank.
    void addRequested();

private:
    void updateAdd();
    void updateDue();
    void requestAdd();

    QLineEdit* m_title;
    QLineEdit* m_owner;
    DayPicker* m_due;
    TokenLabel* m_dueText;
    OwnToggle* m_own;
    MButton* m_add;
};

} // namespace nolvar
