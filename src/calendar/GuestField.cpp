#include "calendar/GuestField.h"

#include "calendar/GuestChip.h"
#include "calendar/GuestSuggestions.h"
#include "calendar/model/GuestRules.h"
#include "calendar/model/MemberList.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/InputField.h"
#include "design/Metrics.h"
#include "design/NoticeLine.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "session/AppModel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace nolvar {

GuestField::GuestField(AppModel& app, QWidget* parent)
    : QWidget(parent), m_app(app), m_members(new MemberList(this)),
      m_flow(new FlowLayout(Spacing::xsPlus, std::nullopt)), m_edit(new QLineEdit),
      m_fade(new QGraphicsOpacityEffect(this)),
      m_spoken(new NoticeLine(systemFont(11), Palette::text, this)) {
    // Heard, not seen: the chips and the form's line show what it says.
    m_spoken->setFixedSize(0, 0);
    setLayout(m_flow);
    m_flow->setContentsMargins(Spacing::sm, Spacing::xsPlus, Spacing::sm, Spacing::xsPlus);
    m_edit->setFrame(false);
    styleEditor(m_edit, 15);
    m_edit->setMinimumWidth(128);
    m_edit->setFixedHeight(28);
    m_edit->setAccessibleName(QStringLiteral("Add someone"));
    m_edit->installEventFilter(this);
    // A press anywhere in the box, beside the chips or under them, puts the caret in the field. The policy
    // comes before the proxy, which would take it too and leave the Tab chain.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_edit);
    m_fade->setOpacity(1);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(m_edit, &QLineEdit::returnPressed, this, &GuestField::commitTyped);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { setRefusal(QString()); });
    connect(m_edit, &QLineEdit::textEdited, this, &GuestField::onEdited);
    connect(m_edit, &QLineEdit::textChanged, this, &GuestField::updateSuggestions);
    connect(m_members, &MemberList::membersChanged, this, &GuestField::updateSuggestions);
    connect(&m_app, &AppModel::meChanged, this, &GuestField::updateSuggestions);
    rebuild();
}

GuestField::~GuestField() {
    // The editor loses its focus as it is destroyed; that is no commit.
    m_edit->removeEventFilter(this);
    delete m_suggestions.data();
}

QByteArray GuestField::guestList() const {
    return JSON(m_guests).encoded();
}

void GuestField::setGuests(JSONArray guests) {
    if (guests == m_guests)
        return;
    m_guests = std::move(guests);
    rebuild();
    updateSuggestions();
    emit guestsChanged();
}

void GuestField::setFrom(const QString& from) {
    if (from == m_from)
        return;
    m_from = from;
    rebuild();
}

void GuestField::setTeam(const QString& team) {
    if (team == m_members->team())
        return;
    m_members->setTeam(team);
    updateSuggestions();
}

const JSONArray& GuestField::members() const {
    return m_members->members();
}

QString GuestField::meId() const {
    return m_app.me() ? m_app.me()->account.id : QString();
}

QString GuestField::typed() const {
    return m_edit->text();
}

bool GuestField::commit() {
    if (const auto guest = committedGuest(members(), m_guests, meId(), m_edit->text())) {
        JSONArray guests = m_guests;
        guests.push_back(*guest);
        m_edit->clear();
        setGuests(std::move(guests));
        setRefusal(QString());
        say(guestLabel(*guest) + QStringLiteral(" added"));
    }
    return m_edit->text().trimmed().isEmpty();
}

void GuestField::commitTyped() {
    if (commit())
        return;
    const QString typed = m_edit->text().trimmed();
    const QString lowered = typed.toLower();
    const bool invited = std::any_of(m_guests.begin(), m_guests.end(), [&](const JSON& guest) {
        return guest["email"].text().toLower() == lowered || guest["name"].text().toLower() == lowered;
    });
    const QString quoted = QStringLiteral("\u201c") + typed + QStringLiteral("\u201d");
    setRefusal(invited ? quoted + QStringLiteral(" is already a guest.")
                       : quoted + QStringLiteral(" isn't a member or an email address."));
    say(m_refusal);
}

void GuestField::setRefusal(const QString& refusal) {
    if (refusal == m_refusal)
        return;
    m_refusal = refusal;
    emit refusalChanged(m_refusal);
}

void GuestField::say(const QString& words) {
    // A notification speaks as it shows: cleared first, the same words show again.
    m_spoken->tell(QString());
    m_spoken->tell(words);
}

void GuestField::addMember(const JSON& member) {
    JSONArray guests = m_guests;
    const JSON guest = memberGuest(member);
    guests.push_back(guest);
    m_edit->clear();
    setGuests(std::move(guests));
    setRefusal(QString());
    say(guestLabel(guest) + QStringLiteral(" added"));
}

void GuestField::remove(qsizetype index) {
    if (index < 0 || index >= qsizetype(m_guests.size()))
        return;
    const QString label = guestLabel(m_guests[size_t(index)]);
    setGuests(withoutGuest(m_guests, index));
    say(label + QStringLiteral(" taken off"));
}

JSONArray GuestField::suggestions() const {
    return guestSuggestions(members(), m_guests, meId(), m_edit->text());
}

bool GuestField::showsSuggestions() const {
    return m_suggestions && m_suggestions->isVisible();
}

void GuestField::onEdited(const QString& text) {
    if (!text.endsWith(QLatin1Char(',')))
        return;
    m_edit->setText(text.chopped(1));
    commitTyped();
}

void GuestField::rebuild() {
    // A chip's remove button asks for this from inside its own signal: the old chips go once it returns.
    for (GuestChip* chip : m_chips) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    while (m_flow->count() > 0)
        delete m_flow->takeAt(0);
    // New chips join the end of the window's Tab order: their remove buttons are moved in before the
    // field, as they are drawn. The first build adds the field after them.
    QWidget* before = m_edit->parentWidget() == this ? m_edit->previousInFocusChain() : nullptr;
    const bool enabled = isEnabled();
    if (!m_from.isEmpty()) {
        auto* chip = new GuestChip(m_from, false, this);
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    for (qsizetype i = 0; i < qsizetype(m_guests.size()); ++i) {
        const JSON& guest = m_guests[size_t(i)];
        auto* chip = new GuestChip(guestLabel(guest), enabled, this);
        // The chip's own position, read when pressed: guests sharing an e-mail (or having none) stay apart.
        connect(chip, &GuestChip::removeRequested, this, [this, chip] {
            const qsizetype at = m_chips.indexOf(chip) - (m_from.isEmpty() ? 0 : 1);
            const bool focused = chip->removeButton() && chip->removeButton()->hasFocus();
            // Let go of the focus first: else, as the button goes, Qt hands it to the next control on.
            if (focused)
                chip->removeButton()->clearFocus();
            remove(at);
            if (focused)
                focusAfterRemoval(at);
        });
        m_flow->addWidget(chip);
        m_chips.append(chip);
    }
    // Shown at once rather than on the next turn of the loop, so that the focus can go to one now.
    if (isVisible())
        for (GuestChip* chip : m_chips)
            chip->show();
    if (before) {
        for (GuestChip* chip : m_chips)
            if (chip->removeButton()) {
                setTabOrder(before, chip->removeButton());
                before = chip->removeButton();
            }
        setTabOrder(before, m_edit);
    }
    m_edit->setPlaceholderText(m_guests.empty() ? QStringLiteral("Name or email") : QString());
    m_flow->addWidget(m_edit);
    m_edit->setVisible(enabled);
    m_fade->setEnabled(!enabled);
    m_fade->setOpacity(enabled ? 1 : 0.6);
    updateGeometry();
    update();
}

void GuestField::updateSuggestions() {
    const JSONArray shown = suggestions();
    const bool show = isEnabled() && isVisible() && m_edit->hasFocus() && !shown.empty();
    if (!show) {
        if (m_suggestions)
            m_suggestions->hide();
        return;
    }
    if (!m_suggestions) {
        m_suggestions = new GuestSuggestions(window());
        connect(m_suggestions, &GuestSuggestions::picked, this, &GuestField::addMember);
    }
    m_suggestions->setMembers(shown);
    m_suggestions->showUnder(this);
}

void GuestField::focusAfterRemoval(qsizetype index) {
    // The guest now in its place, else the one before, else the field; a Tab reason keeps the ring on.
    const qsizetype first = m_from.isEmpty() ? 0 : 1;
    const qsizetype guests = m_chips.size() - first;
    QWidget* next = m_edit;
    if (guests > 0)
        if (QWidget* button = m_chips[first + std::min(index, guests - 1)]->removeButton())
            next = button;
    next->setFocus(Qt::TabFocusReason);
}

bool GuestField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            // Backspace in the empty field takes off the last guest, as in any field of tokens.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier &&
                m_edit->text().isEmpty() && !m_guests.empty() && isEnabled()) {
                remove(qsizetype(m_guests.size()) - 1);
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn) {
            update();
            updateSuggestions();
        } else if (event->type() == QEvent::FocusOut) {
            update();
            commit();
            updateSuggestions();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GuestField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.fillPath(roundedPath(box, Radius::control), Palette::surface.on(this));
    const bool focused = m_edit->hasFocus();
    painter.setPen(QPen(focused ? Palette::accent.on(this) : Palette::lineStrong.on(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(innerBorderPath(box, Radius::control));
}

void GuestField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        rebuild();
}

void GuestField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (showsSuggestions())
        m_suggestions->showUnder(this);
}

void GuestField::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (showsSuggestions())
        m_suggestions->showUnder(this);
}

void GuestField::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_suggestions)
        m_suggestions->hide();
}

int GuestField::heightForWidth(int width) const {
    return std::max(38, m_flow->heightForWidth(width));
}

QSize GuestField::sizeHint() const {
    return {320, std::max(38, m_flow->heightForWidth(std::max(width(), 320)))};
}

QSize GuestField::minimumSizeHint() const {
    return {160, 38};
}

} // namespace nolvar

#include "moc_GuestField.cpp"
