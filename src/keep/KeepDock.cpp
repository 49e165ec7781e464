#include "keep/KeepDock.h"

#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Palette.h"
#include "design/Thinking.h"
#include "keep/QuickAsk.h"
#include "keep/ScreenKeep.h"
#include "session/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace nolvar {

namespace {

QLabel* plainLabel(int px, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setPixelSize(px);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

QPixmap thumbnail(const QImage& image, QSize size, qreal ratio) {
    if (image.isNull())
        return {};
    QPixmap out(size * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 6, 6);
    painter.setClipPath(clip);
    // Cropped to fill.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(
        QRectF(QPointF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled),
        image);
    return out;
}

} // namespace

KeepDock::KeepDock(ScreenKeep& keep, QWidget* parent) : QWidget(parent), m_keep(keep) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_thumb = new QLabel(this);
    m_reading = new QWidget(this);
    auto* reading = new QHBoxLayout(m_reading);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(12);
    reading->addWidget(new Thinking(32, 300, m_reading));
    auto* readingText = plainLabel(13, m_reading);
    readingText->setText(QStringLiteral("Nolvar is reading it"));
    reading->addWidget(readingText, 1);

    m_card = new QWidget(this);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(6);
    m_title = plainLabel(15, m_card, QFont::DemiBold);
    m_title->setWordWrap(true);
    m_source = plainLabel(13, m_card);
    m_text = plainLabel(13, m_card);
    m_text->setWordWrap(true);
    card->addWidget(m_title);
    card->addWidget(m_source);
    card->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_where = new QToolButton(m_card);
    m_where->setPopupMode(QToolButton::InstantPopup);
    m_where->setAutoRaise(true);
    m_notNow = new MButton(QStringLiteral("Not now"), nullptr, ButtonVariant::ghost, ControlSize::sm, m_card);
    m_keepButton =
        new MButton(QStringLiteral("Keep"), nullptr, ButtonVariant::primary, ControlSize::sm, m_card);
    buttons->addWidget(m_where);
    buttons->addStretch(1);
    buttons->addWidget(m_notNow);
    buttons->addWidget(m_keepButton);
    card->addLayout(buttons);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(m_thumb, 0, Qt::AlignTop);
    top->addWidget(m_reading, 1);
    top->addWidget(m_card, 1);
    column->addLayout(top);

    m_kept = new QWidget(this);
    auto* kept = new QHBoxLayout(m_kept);
    kept->setContentsMargins(0, 0, 0, 0);
    kept->setSpacing(10);
    m_status = plainLabel(13, m_kept);
    m_open = new MButton(QStringLiteral("Open"), &Lucide::named(u"arrow-right"), ButtonVariant::ghost,
                         ControlSize::sm, m_kept);
    m_undo = new MButton(QStringLiteral("Undo"), &Lucide::named(u"undo-2"), ButtonVariant::ghost,
                         ControlSize::sm, m_kept);
    kept->addWidget(m_status, 1);
    kept->addWidget(m_open);
    kept->addWidget(m_undo);
    column->addWidget(m_kept);

    connect(m_notNow, &QAbstractButton::clicked, this, [this] { m_keep.discard(); });
    connect(m_keepButton, &QAbstractButton::clicked, this, [this] { m_keep.save(QString()); });
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_keep.openKept(); });
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (m_keep.step() == ScreenKeep::Step::kept)
            m_keep.undo(m_keep.keptId());
    });
    connect(&m_keep, &ScreenKeep::stepChanged, this, &KeepDock::refresh);
    connect(&m_keep, &ScreenKeep::captureChanged, this, &KeepDock::refresh);
    connect(&m_keep, &ScreenKeep::destChanged, this, &KeepDock::refreshWhere);
    refresh();
}

QString KeepDock::titleText() const {
    return m_title->text();
}

void KeepDock::refreshWhere() {
    QList<Space> teams;
    if (AppModel* app = QuickAsk::shared().app(); app && app->me())
        for (const Space& space : app->me()->workspaces)
            if (space.kind == QLatin1String("team"))
                teams.append(space);
    QString label = QStringLiteral("Personal");
    for (const Space& space : teams)
        if (space.id == m_keep.dest()) {
            label = space.name;
            break;
        }
    m_where->setText(label);
    m_where->setIcon(QIcon());
    delete m_where->menu();
    if (teams.isEmpty()) {
        m_where->setEnabled(false);
        return;
    }
    m_where->setEnabled(true);
    auto* menu = new QMenu(m_where);
    menu->addAction(QStringLiteral("Personal"), this, [this] { m_keep.setDest(QStringLiteral("personal")); });
    for (const Space& space : teams)
        menu->addAction(space.name, this, [this, id = space.id] { m_keep.setDest(id); });
    m_where->setMenu(menu);
}

void KeepDock::refresh() {
    const ScreenKeep::Step step = m_keep.step();
    setVisible(step != ScreenKeep::Step::none);
    const bool reading = step == ScreenKeep::Step::reading;
    const bool kept = step == ScreenKeep::Step::kept;
    const bool card = !reading && !kept && m_keep.capture();
    m_reading->setVisible(reading);
    m_card->setVisible(card);
    m_kept->setVisible(kept);
    m_thumb->setVisible(reading || card);
    layout()->setContentsMargins(kept ? 4 : 16, kept ? 0 : 16, kept ? 4 : 16, kept ? 0 : 16);
    const qreal ratio = devicePixelRatioF();
    if (reading)
        m_thumb->setPixmap(thumbnail(m_keep.readingImage(), QSize(64, 48), ratio));
    if (card) {
        const ScreenKeep::Capture& capture = *m_keep.capture();
        m_thumb->setPixmap(thumbnail(capture.image, QSize(120, 90), ratio));
        m_title->setText(ScreenKeep::pickTitle(capture));
        m_source->setText(ScreenKeep::sourceText(capture));
        QString text = capture.text;
        text.replace(u'\n', u' ');
        m_text->setText(text.left(160));
        m_text->setVisible(!text.isEmpty());
        m_keepButton->setLoading(step == ScreenKeep::Step::keeping);
        m_keepButton->setEnabled(step == ScreenKeep::Step::card);
        refreshWhere();
    }
    if (kept)
        m_status->setText(QStringLiteral("Kept in ") + m_keep.keptWhere());
    update();
}

void KeepDock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Palette::text.on(this));
    colours.setColor(QPalette::ButtonText, Palette::text.on(this));
    m_title->setPalette(colours);
    m_status->setPalette(colours);
    m_where->setPalette(colours);
    QPalette muted = palette();
    muted.setColor(QPalette::WindowText, Palette::textMuted.on(this));
    m_source->setPalette(muted);
    m_text->setPalette(muted);
    if (m_keep.step() == ScreenKeep::Step::kept)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, Palette::surface.on(this));
    painter.setPen(QPen(Palette::line.on(this), 1));
    painter.drawPath(shape);
}

} // namespace nolvar
