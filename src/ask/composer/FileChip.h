#pragma once

#include <QWidget>

namespace nolvar {

struct Lucide;

// The card of an imported file: its icon, name, word count and a Remove button (which only reports).
class FileChip : public QWidget {
    Q_OBJECT
public:
    FileChip(const Lucide& icon, const QString& name, const QString& text, QWidget* parent = nullptr);

    // "1,234 words": pieces between runs of white space, grouped as in en_GB.
    static QString wordCount(const QString& text);

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace nolvar
