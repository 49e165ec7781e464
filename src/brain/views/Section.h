#pragma once

#include <QWidget>

namespace nolvar {

class TokenLabel;

// A captioned block of the entry page: the caption (11 semibold, upper case, spaced, faint) 12 points
// above the content, the full width, and 40 points of space after it. A section whose content reaches
// `overhang` points beyond the page's column on either side insets its caption by as much, so that it
// stays in line; the page places such a section that much wider.
class Section : public QWidget {
    Q_OBJECT
public:
    // The section takes ownership of `content`.
    Section(const QString& title, QWidget* content, int overhang = 0, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QWidget* content() const { return m_content; }
    int overhang() const { return m_overhang; }

private:
    QString m_title;
    QWidget* m_content;
    int m_overhang;
};

} // namespace nolvar
