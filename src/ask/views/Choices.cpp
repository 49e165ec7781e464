/*
 * Lays out quick replies as a column of clickable rows and hands the text of a pressed row to the
 * callback. Each row paints its own number, wrapped text and arrow, and works out its height from
 * the width it is given. Measuring and painting share the same paddings and sizes, so a change to
 * one must be carried to the other or text will be clipped.
 */
#include "ask/views/Choices.h"

#include "design/Fonts.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Rise.h"
#include "design/RowSurface.h"
#include "design/TabularDigits.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace nolvar {

namespace {

constexpr int padX = 12;
constexpr int padY = 10;
constexpr int gap = 12;
constexpr int numberSide = 24;
constexpr int arrowSide = 15;

// One quick reply: its number in a small circle, the text, which may wrap, and an arrow.
class ChoiceRow : public RowSurface {
public:
    ChoiceRow(int number, const QString& text, QWidget* parent) : RowSurface(parent), m_number(number) {
        setText(text);
        setAccessibleName(text);
        setFont(systemFont(13));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Asks for the width of the whole text unwrapped, rounded up so that a fraction of a pixel
    // doesn't force a wrap.
    QSize sizeHint() const override {
        const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
        return {textWidth + fixedWidth(), heightForWidth(textWidth + fixedWidth())};
    }
    QSize minimumSizeHint() const override { return {fixedWidth() + 40, numberSide + 2 * padY}; }
    bool hasHeightForWidth() const override { return true; }
    // The number circle sets the least height: text 16 high gives 24 + 20 = 44, while text 48 high
    // gives 68.
    int heightForWidth(int width) const override {
        const QRectF text = textBounds(width);
        return std::max(numberSide, int(std::ceil(text.height()))) + 2 * padY;
    }

protected:
    void paintContent(QPainter& painter, bool dark) override {
        const double middle = height() / 2.0;
        const QRectF number(padX, middle - numberSide / 2.0, numberSide, numberSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::surface.resolve(dark));
        painter.drawEllipse(number);
        painter.setFont(systemFont(11));
        painter.setPen(Palette::textMuted.resolve(dark));
        drawTabular(painter, number, Qt::AlignCenter, QString::number(m_number));

        const int textLeft = padX + numberSide + gap;
        // Must equal the width textBounds measures with, width less fixedWidth(), or the text
        // would wrap differently from the height reserved for it.
        const int textWidth = std::max(1, width() - textLeft - gap - arrowSide - padX);
        painter.setFont(font());
        painter.setPen(Palette::text.resolve(dark));
        painter.drawText(QRectF(textLeft, padY, textWidth, height() - 2 * padY),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());

        const QRectF arrow(width() - padX - arrowSide, middle - arrowSide / 2.0, arrowSide, arrowSide);
        paintIcon(painter, Lucide::named(u"arrow-right"), arrow, 1.75, Palette::textFaint.resolve(dark));
    }

private:
    // All that isn't text: 24 + 24 + 24 + 15 = 87, so a row 300 wide leaves 213 for the text.
    static int fixedWidth() { return 2 * padX + numberSide + 2 * gap + arrowSide; }
    QRectF textBounds(int width) const {
        // Kept at 1 or more, since a row narrower than its fixed parts would give a negative
        // width. The huge height lets the text wrap to as many lines as it needs.
        const double textWidth = std::max(1, width - fixedWidth());
        return QFontMetricsF(font()).boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, text());
    }

    int m_number;
};

} // namespace

Choices::Choices(const QStringList& choices, std::function<void(const QString&)> onPick, QWidget* parent)
    : RoundedFill(Radius::sheet, Palette::fill, parent), m_choices(choices) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    column->setSpacing(0);
    for (int i = 0; i < choices.size(); ++i) {
        auto* row = new ChoiceRow(i + 1, choices[i], this);
        // Copied for the lambda, which runs long after the caller's list may be gone.
        const QString text = choices[i];
        connect(row, &QAbstractButton::clicked, this, [onPick, text] {
            // Calling an empty std::function throws, so without a callback a press does nothing.
            if (onPick)
                onPick(text);
        });
        column->addWidget(row);
        m_rows << row;
    }
    Rise::apply(this);
}

} // namespace nolvar

#include "moc_Choices.cpp"
