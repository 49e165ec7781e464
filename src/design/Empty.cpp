/*
 * Builds a centred column from the parts it is given: icon disc, title, explanation and action,
 * each optional one bringing its own spacing so that a missing part leaves no gap. Everything is
 * laid out once in the constructor.
 */
#include "design/Empty.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace nolvar {

namespace {

// A 48-point disc of the brand's soft colour with the icon at 22 points in the brand text colour.
class IconDisc : public QWidget {
public:
    // The icon is kept by reference, so it must outlive the disc.
    explicit IconDisc(const Lucide& icon) : m_icon(icon) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Colours are resolved against the widget at every paint, not stored.
        p.setBrush(Palette::brandSoft.on(this));
        p.drawEllipse(QRectF(rect()));
        // The offset of 13 centres the icon: (48 - 22) / 2.
        paintIcon(p, m_icon, QRectF(13, 13, 22, 22), iconWeight, Palette::brandText.on(this));
    }

private:
    const Lucide& m_icon;
};

} // namespace

// Without an icon or text, m_disc or m_text stays null, so callers of iconDisc() and textLabel()
// must allow for that.
Empty::Empty(const Lucide* icon, const QString& title, const std::optional<QString>& text, QWidget* action,
             QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::xl, 0, Spacing::xl, 0);
    outer->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which centres the
    // column.
    outer->addStretch();
    if (icon) {
        m_disc = new IconDisc(*icon);
        outer->addWidget(m_disc, 0, Qt::AlignHCenter);
        outer->addSpacing(Spacing::lg);
    }
    m_title = new TokenLabel(title, systemFont(18, semibold), Palette::text);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    outer->addWidget(m_title);
    if (text) {
        outer->addSpacing(Spacing::sm);
        m_text = new TokenLabel(*text, systemFont(13), Palette::textMuted);
        m_text->setWordWrap(true);
        m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Past this width the explanation wraps rather than widening on a large screen.
        m_text->setMaximumWidth(maxTextWidth);
        outer->addWidget(m_text, 0, Qt::AlignHCenter);
    }
    if (action) {
        outer->addSpacing(Spacing::lgPlus);
        // Adding it to the layout makes it a child of this view, which then deletes it.
        outer->addWidget(action, 0, Qt::AlignHCenter);
    }
    outer->addStretch();
}

} // namespace nolvar

#include "moc_Empty.cpp"
