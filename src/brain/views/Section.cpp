/*
 * Stacks a small caption over a given widget, with blank space beneath, in one vertical layout.
 */
#include "brain/views/Section.h"

#include "design/Fonts.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nolvar {

Section::Section(const QString& title, QWidget* content, int overhang, QWidget* parent)
    : QWidget(parent), m_title(title), m_content(content), m_overhang(overhang) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, Spacing::xxxl);
    column->setSpacing(Spacing::md);
    QFont font = systemFont(11, semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.66);
    font.setCapitalization(QFont::AllUppercase); // the title itself stays as given
    auto* caption = new TokenLabel(title, font, Palette::textFaint);
    caption->setAccessibleName(title);
    // The inset applies to the caption's row alone: with an overhang of 10 in a section 640 wide,
    // the row spans 620 while the content keeps the full 640.
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(overhang, 0, overhang, 0);
    captionRow->addWidget(caption);
    column->addLayout(captionRow);
    // With null content the section is just its caption and the space below.
    if (content)
        column->addWidget(content);
}

} // namespace nolvar

#include "moc_Section.cpp"
