#pragma once

#include "design/RoundedFill.h"

#include <QWidget>

namespace nolvar {

class IconButton;
class MButton;
class TokenLabel;

// The link row of a share form (a chat's or a Brain entry's): the link in muted text, shortened in its
// middle so that where it goes and how it ends stay readable, with Copy, on a filled rounded rectangle. It
// hides while there is no link.
class ShareLinkRow : public RoundedFill {
    Q_OBJECT
public:
    explicit ShareLinkRow(QWidget* parent = nullptr);

    void setLink(const QString& link);
    QString link() const;
    TokenLabel* label() const { return m_link; }
    IconButton* copyButton() const { return m_copy; }

signals:
    void copyRequested();

private:
    TokenLabel* m_link;
    IconButton* m_copy;
};

// The button row under a share form: "Remove the link" in the danger tint while a link exists, a space,
// then the main button, "Make a link" or, with a link, "Save and copy".
class ShareButtons : public QWidget {
    Q_OBJECT
public:
    explicit ShareButtons(QWidget* parent = nullptr);

    void setHasLink(bool hasLink);
    MButton* removeButton() const { return m_remove; }
    MButton* saveButton() const { return m_save; }

private:
    MButton* m_remove;
    MButton* m_save;
};

} // namespace nolvar
