#include "design/SelectField.h"

#include "design/Field.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/MenuAnchor.h"
#include "design/MenuItem.h"
#include "design/Metrics.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QActionGroup>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace nolvar {

class SelectField::Face : public QAbstractButton {
public:
    explicit Face(SelectField* owner) : QAbstractButton(owner), m_owner(owner) {
        MenuAnchor::make(this, QAccessible::ComboBox);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(this, &QAbstractButton::clicked, owner, &SelectField::openMenu);
    }
    QSize sizeHint() const override { return {120, 24}; }

    // The padding between the box's edge and the face's text: the face fills the box, so the focus ring
    // goes around the field's border rather than inside it.
    static constexpr int inset = Spacing::md;

    // The face takes the focus, so it carries the field's name, with the current choice as its description.
    void syncName() {
        const QString name = m_owner->accessibleName();
        if (accessibleName() != name)
            setAccessibleName(name);
        if (accessibleDescription() != m_owner->currentLabel())
            setAccessibleDescription(m_owner->currentLabel());
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Polish)
            syncName();
        return QAbstractButton::event(event);
    }

    // Up and Down open the list on the current choice, as a combo box's Alt+Down does, rather than moving
    // on to the next button as a plain button would.
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        const bool arrow = (key == Qt::Key_Up || key == Qt::Key_Down) &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        if (arrow || (key == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
            m_owner->openMenu();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r = QRectF(rect()).adjusted(inset, 0, -inset, 0);
        const int fontSize = m_owner->m_small ? 13 : 15;
        const QFont font = systemFont(fontSize);
        p.setFont(font);
        p.setPen(Palette::text.on(this));
        const double chevron = 16;
        const double textWidth = std::max(0.0, r.width() - chevron - 8);
        const QString shown =
            QFontMetricsF(font).elidedText(m_owner->currentLabel(), Qt::ElideRight, textWidth);
        p.drawText(QRectF(r.left(), 0, textWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        paintIcon(p, Lucide::named(u"chevron-down"),
                  QRectF(r.right() - chevron, (r.height() - chevron) / 2, chevron, chevron), iconWeight,
                  Palette::textFaint.on(this));
    }

private:
    SelectField* m_owner;
};

SelectField::SelectField(QList<SelectOption> options, QVariant value, bool small, QWidget* parent)
    : FieldBox(parent, Radius::control, small ? 30 : 38), m_options(std::move(options)),
      m_value(std::move(value)), m_small(small), m_face(new Face(this)) {
    setContent(m_face, QMargins());
    setFocusProxy(m_face);
    setFocusedOverride(false);
    followLabel();
}

void SelectField::followLabel() {
    const QString label = currentLabel();
    // A name the caller or a label gave ("Time zone") stays; without one the field is named by its choice.
    nameByShown(this, label);
    setAccessibleDescription(label);
    m_face->syncName();
}

void SelectField::setValue(const QVariant& value) {
    if (value == m_value)
        return;
    m_value = value;
    m_face->update();
    followLabel();
    // A reader on the field hears the new choice as a combo box's.
    QAccessibleValueChangeEvent changed(m_face, currentLabel());
    QAccessible::updateAccessibility(&changed);
    emit valueChanged(m_value);
}

void SelectField::setOptions(QList<SelectOption> options) {
    m_options = std::move(options);
    m_face->update();
    followLabel();
}

QString SelectField::currentLabel() const {
    for (const SelectOption& option : m_options) {
        if (option.value == m_value)
            return option.label;
    }
    return {};
}

void SelectField::openMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(systemFont(m_small ? 13 : 15));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    QAction* current = nullptr;
    for (const SelectOption& option : m_options) {
        QAction* action = menu->addAction(menuText(option.label));
        action->setCheckable(true);
        // Only the first entry of the current value carries the mark.
        action->setChecked(!current && option.value == m_value);
        if (action->isChecked())
            current = action;
        group->addAction(action);
        const QVariant value = option.value;
        connect(action, &QAction::triggered, this, [this, value] {
            if (!m_held)
                setValue(value);
            emit picked(value);
        });
    }
    // Back on the face, the reader is told it has the keys again, with the value the pick left (the
    // popup hands them back without saying so).
    connect(menu, &QMenu::aboutToHide, m_face, [face = QPointer<QWidget>(m_face)] {
        QTimer::singleShot(0, face, [face] {
            if (face && face->hasFocus()) {
                QAccessibleEvent focus(face, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        });
    });
    menu->setMinimumWidth(width());
    MenuAnchor::popup(m_face, menu, mapToGlobal(QPoint(0, height() + 4)));
    // The list opens with the keys on the current choice (the first when none is), so Up and Down move
    // from it and a reader hears it at once.
    const QList<QAction*> actions = menu->actions();
    if (QAction* active = current ? current : actions.value(0))
        menu->setActiveAction(active);
}

QList<SelectOption> expiryOptions(const QList<ShareExpiry>& choices) {
    QList<SelectOption> options;
    for (const ShareExpiry& choice : choices)
        options << SelectOption{choice.key, choice.label};
    return options;
}

} // namespace nolvar

#include "moc_SelectField.cpp"
