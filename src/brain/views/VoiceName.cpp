#include "brain/views/VoiceName.h"

#include "brain/VoiceNaming.h"
#include "brain/views/PlainEditors.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/MenuAnchor.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace nolvar {

namespace {

QFont nameFont() {
    return systemFont(15, semibold);
}

// The menu's face: a muted chevron, no indicator, no frame.
class ChevronButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isDown() ? 0.7 : 1.0);
        paintIcon(p, Lucide::named(u"chevron-down"), QRectF(2, 2, 16, 16), iconWeight,
                  Palette::textMuted.on(this));
    }
};

} // namespace

VoiceName::VoiceName(const QString& label, const QString& name, const QStringList& names, bool can,
                     QWidget* parent)
    : QWidget(parent), m_label(label), m_name(name), m_can(can) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    if (!can) {
        m_text = new TokenLabel(name.isEmpty() ? label : name, nameFont(), Palette::text);
        row->addWidget(m_text);
        return;
    }
    m_field = new PlainLineEdit(nameFont(), Palette::text);
    m_field->setPlaceholderText(label);
    m_field->setAccessibleName(QStringLiteral("Name of ") + label);
    m_field->setText(name);
    row->addWidget(m_field, 1);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_field->clearFocus(); });
    connect(m_field, &PlainLineEdit::escaped, this, [this] {
        m_field->setText(m_name);
        m_field->clearFocus();
    });
    connect(m_field, &PlainLineEdit::focusLost, this, &VoiceName::commit);
    // A name saves as it is left, so a way out leaves it first (another entry opened from another window).
    HeldInput::setKeeping(m_field, HeldInput::Keeping::whenLeft);
    connect(&HeldInput::shared(), &HeldInput::leaveAsked, this, [this](QWidget* field) {
        if (field == m_field)
            finishEditing();
    });
    // Its save refused, the field takes what was typed again.
    connect(&HeldInput::shared(), &HeldInput::againAsked, this, [this](QWidget* field, const QString& typed) {
        if (field != m_field)
            return;
        HeldInput::putTyped(m_field, typed);
        m_field->setFocus(Qt::OtherFocusReason);
    });
    if (!names.isEmpty()) {
        m_menu = new ChevronButton;
        MenuAnchor::make(m_menu);
        m_menu->setAccessibleName(QStringLiteral("Pick who ") + label + QStringLiteral(" is"));
        m_menu->setCursor(Qt::PointingHandCursor);
        auto* menu = new QMenu(m_menu);
        for (const QString& option : names)
            menu->addAction(option, this, [this, option] { pick(option); });
        connect(m_menu, &QAbstractButton::clicked, menu, [button = m_menu, menu] {
            MenuAnchor::popup(button, menu, button->mapToGlobal(QPoint(0, button->height())));
        });
        row->addWidget(m_menu, 0, Qt::AlignVCenter);
    }
}

void VoiceName::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    if (m_text)
        m_text->setText(name.isEmpty() ? m_label : name);
    // What the user typed stays; a field that reads as it was given shows the newest name, focused or not.
    if (m_field)
        TypedInput::give(m_field, [&] { m_field->setText(name); });
}

void VoiceName::pick(const QString& name) {
    if (!m_field)
        return;
    m_field->setText(name);
    commit();
}

void VoiceName::finishEditing() {
    // A field that lost the focus has committed already; one that reads as it was given has nothing to save.
    if (TypedInput::differs(m_field))
        commit();
}

void VoiceName::commit() {
    if (!m_field)
        return;
    const std::optional<QString> name = committedName(m_field->text(), m_name);
    if (!name) {
        m_field->setText(m_name);
        return;
    }
    // The holder's queue has the name from now on; the field keeps what was typed until its new name
    // arrives.
    HeldInput::shared().handOver(m_field, *name, [&] { emit saved(*name); });
}

} // namespace nolvar

#include "moc_VoiceName.cpp"
