/*
 * Builds and paints the small card that stands for an imported file. The constructor lays out
 * icon, name, word count and remove button in one row; the count is taken from the text once, and
 * the text itself is not stored. A click on the button is passed on as removeRequested, so the
 * owner has to take the chip away.
 */
#include "ask/composer/FileChip.h"

#include "design/Appearance.h"
#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/IconButton.h"
#include "design/Metrics.h"
#include "design/Rise.h"
#include "design/Shapes.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

namespace nolvar {

FileChip::FileChip(const Lucide& icon, const QString& name, const QString& text, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::smPlus, 0, Spacing::xs, 0);
    row->setSpacing(Spacing::sm);
    row->addWidget(new Icon(icon, 15, 1.75, Palette::textMuted));
    auto* title = new TokenLabel(name, systemFont(13), Palette::text);
    title->setObjectName(QStringLiteral("name"));
    row->addWidget(title);
    auto* count = new TokenLabel(wordCount(text), systemFont(11), Palette::textMuted);
    count->setObjectName(QStringLiteral("count"));
    row->addWidget(count);
    auto* remove = new IconButton(Lucide::named(u"x"), QStringLiteral("Remove"), ControlSize::sm);
    connect(remove, &QAbstractButton::clicked, this, &FileChip::removeRequested);
    row->addWidget(remove);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Rise::apply(this);
}

QString FileChip::wordCount(const QString& text) {
    // The Unicode option lets \s match blanks outside ASCII, such as the no-break space. Skipping
    // empty parts ignores blanks at either end, so "  a b " counts 2 and an empty text 0.
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto count = text.split(blanks, Qt::SkipEmptyParts).size();
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(qlonglong(count)) +
           QStringLiteral(" words");
}

void FileChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark(this);
    p.fillPath(roundedPath(QRectF(rect()), Radius::control), Palette::fill.resolve(dark));
    p.setPen(QPen(Palette::line.resolve(dark), 1));
    // Drawn after the fill, which would otherwise cover the border.
    p.drawPath(innerBorderPath(QRectF(rect()), Radius::control));
}

} // namespace nolvar

#include "moc_FileChip.cpp"
