#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {

class BrandLabel;
class IconButton;
class TokenLabel;

// A dialog's card content: the header (serif title, optional description, the close button at the top
// right), 20 points, the body, and, when there are footer buttons, 24 points and the buttons at the
// trailing edge, 8 apart. Long titles and descriptions wrap.
class DialogCard : public QWidget {
    Q_OBJECT
public:
    // The card takes ownership of `body` and the footer widgets.
    DialogCard(const QString& title, const std::optional<QString>& description, QWidget* body,
               const QList<QWidget*>& footer = {}, QWidget* parent = nullptr);

    BrandLabel* titleLabel() const { return m_title; }
    TokenLabel* descriptionLabel() const { return m_description; }
    IconButton* closeButton() const { return m_close; }
    QWidget* body() const { return m_body; }
    // The footer row; none without footer buttons.
    QWidget* footer() const { return m_footer; }
    // What the dialog says besides its title, as a reader hears it with the title: the description unless
    // set apart (a dialog whose body says it).
    QString explanation() const { return m_explanation; }
    void setExplanation(const QString& explanation) { m_explanation = explanation; }

signals:
    void closeRequested();

private:
    BrandLabel* m_title;
    TokenLabel* m_description = nullptr;
    IconButton* m_close;
    QWidget* m_body;
    QWidget* m_footer = nullptr;
    QString m_explanation;
};

} // namespace nolvar
