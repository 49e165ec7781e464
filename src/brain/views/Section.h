#pragma once

#include <QWidget>

namespace nolvar {

class TokenLabel;

// A captioned block of the entry page: the caption (11 semibold, upper case, spaced, faint) 12 points
// above the content, the full width, and 40 points of space after it.
class Section : public QWidget {
    Q_OBJECT
public:
    // The section takes ownership of `content`.
    Section(const QString& title, QWidget* content, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QWidget* content() const { return m_content; }

private:
    QString m_title;
    QWidget* m_content;
};

} // namespace nolvar
