#pragma once

#include "design/Metrics.h"

#include <QTextEdit>
#include <QVariantAnimation>

#include <optional>

namespace nolvar {

// An entry's transcript, one block per line (empty lines kept, so a quote's line index is its block), read
// only and selectable across lines, as tall as its text (the page scrolls, not this). Its text is inset by
// `outdent` on either side, so that, placed that much wider than the page's column, the text stays in line
// with the page. The lit line has the plain text colour on the soft brand colour, a rounded rectangle that
// reaches over the inset; the others are muted. A line put out fades back over half a second.
class TranscriptLines : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int outdent = Spacing::xsPlus;
    static constexpr int unlightMs = 500;

    explicit TranscriptLines(const QString& transcript, QWidget* parent = nullptr);

    int lineCount() const;
    void setLit(std::optional<qint64> line);
    std::optional<qint64> lit() const { return m_lit; }
    // How strongly a line shows lit: 1 while lit, falling to 0 as it fades after being put out.
    double glow() const { return m_glow; }
    // The line that glows: the lit one, or the one fading.
    std::optional<qint64> glowing() const { return m_glowing; }
    // The frame of line `index` in this widget's coordinates (empty beyond the last line).
    QRect lineRect(qint64 index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    std::optional<qint64> m_lit;
    std::optional<qint64> m_glowing;
    double m_glow = 0;
    QVariantAnimation m_unlight;
};

} // namespace nolvar
