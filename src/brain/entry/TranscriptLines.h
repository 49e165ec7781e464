#pragma once

#include <QTextEdit>

#include <optional>

namespace nolvar {

// An entry's transcript, one block per line (empty lines kept, so a quote's line index is its block), read
// only and selectable across lines, as tall as its text (the page scrolls, not this). The lit line has the
// soft brand background and the plain text colour; the others are muted.
class TranscriptLines : public QTextEdit {
    Q_OBJECT
public:
    explicit TranscriptLines(const QString& transcript, QWidget* parent = nullptr);

    int lineCount() const;
    void setLit(std::optional<qint64> line);
    std::optional<qint64> lit() const { return m_lit; }
    // The frame of line `index` in this widget's coordinates (empty beyond the last line).
    QRect lineRect(qint64 index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    std::optional<qint64> m_lit;
};

} // namespace nolvar
