#include "brain/views/ProjectBlank.h"

#include "brain/views/EditStop.h"
#include "brain/views/PlainEditors.h"
#include "design/Badge.h"
#include "design/Fonts.h"
#include "design/HeldInput.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace nolvar {

namespace {
constexpr int capsule = Badge::capsuleHeight;
QFont badgeFont() {
    return systemFont(11, semibold);
}
QFont quietFont() {
    return systemFont(11);
}
} // namespace

ProjectBlank::ProjectBlank(const QString& value, QWidget* parent)
    : QAbstractButton(parent), m_value(value),
      m_field(new PlainLineEdit(badgeFont(), Palette::brandText, this)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_field->setFitsText(true, 40);
    m_field->setAccessibleName(QStringLiteral("Project"));
    m_field->hide();
    connect(this, &QAbstractButton::clicked, this, &ProjectBlank::open);
    m_field->installEventFilter(this);
    connect(m_field, &PlainLineEdit::focusLost, this, &ProjectBlank::commit);
    // A project saves as it is left, so a way out leaves it first.
    HeldInput::setKeeping(m_field, HeldInput::Keeping::whenLeft);
    connect(&HeldInput::shared(), &HeldInput::leaveAsked, this, [this](QWidget* field) {
        if (field == m_field)
            commit();
    });
    // Its save refused, the field opens again on what was typed.
    connect(&HeldInput::shared(), &HeldInput::againAsked, this, [this](QWidget* field, const QString& typed) {
        if (field != m_field)
            return;
        open();
        HeldInput::putTyped(m_field, typed);
        m_field->setFocus(Qt::OtherFocusReason);
    });
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        updateGeometry();
        resize(sizeHint());
    });
    refresh();
}

bool ProjectBlank::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QAbstractButton::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    // Taking the keys back from the field ends the edit, as any loss of the focus does. The field keeps
    // the key: passed up to the button, its release would open the field again.
    EditStop::focus(this);
    return true;
}

void ProjectBlank::setValue(const QString& value) {
    if (value == m_value)
        return;
    m_value = value;
    refresh();
}

void ProjectBlank::open() {
    if (m_on)
        return;
    m_on = true;
    m_field->setText(m_value);
    refresh();
    m_field->setFocus(Qt::OtherFocusReason);
}

void ProjectBlank::commit() {
    if (!m_on)
        return;
    m_on = false;
    const QString typed = m_field->text().trimmed();
    // Compared with the value as stored, so outer spaces of a stored project are cleaned on a visit.
    if (typed != m_value) {
        // The holder's queue has the project from now on.
        HeldInput::shared().handOver(m_field, typed, [&] { emit saved(typed); });
    }
    refresh();
}

void ProjectBlank::refresh() {
    m_field->setVisible(m_on);
    setFocusPolicy(m_on ? Qt::NoFocus : Qt::StrongFocus);
    setAccessibleName(m_value.isEmpty() ? QStringLiteral("Project") : QStringLiteral("Project: ") + m_value);
    updateGeometry();
    resize(sizeHint());
    update();
}

QSize ProjectBlank::sizeHint() const {
    if (m_on)
        return {m_field->sizeHint().width() + 16, capsule};
    if (!m_value.isEmpty())
        return {int(std::ceil(QFontMetricsF(badgeFont()).horizontalAdvance(m_value))) + 16, capsule};
    return {12 + 4 + int(std::ceil(QFontMetricsF(quietFont()).horizontalAdvance(QStringLiteral("Project")))),
            capsule};
}

void ProjectBlank::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_field->setGeometry(QRect(8, 0, width() - 16, capsule));
}

void ProjectBlank::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (m_on || !m_value.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::brandSoft.on(this));
        p.drawPath(roundedPath(r, r.height() / 2));
        if (!m_on) {
            p.setFont(badgeFont());
            p.setPen(Palette::brandText.on(this));
            p.drawText(r.adjusted(8, 0, -8, 0), Qt::AlignCenter, m_value);
        }
        return;
    }
    const QColor faint = Palette::textFaint.on(this);
    paintIcon(p, Lucide::named(u"plus"), QRectF(0, (r.height() - 12) / 2, 12, 12), iconWeight, faint);
    p.setFont(quietFont());
    p.setPen(faint);
    p.drawText(r.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Project"));
}

} // namespace nolvar

#include "moc_ProjectBlank.cpp"
