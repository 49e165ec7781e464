#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace nolvar {

// A text field that sits inside a line of words: as wide as its text (or its placeholder), underlined, and
// offering suggestions below it while it has the focus. The suggestions float over the window without
// taking the focus from the field.
class Blank : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxSuggestions = 6;

    Blank(const QString& placeholder, const QString& label, QWidget* parent = nullptr);
    ~Blank() override;

    QString text() const;
    void setText(const QString& text);
    void setSuggestions(const QStringList& suggestions);
    QLineEdit* editor() const { return m_edit; }
    // The suggestions offered now (empty while the field has no focus).
    QStringList shownSuggestions() const;
    void choose(const QString& suggestion);

    // Suggestions that begin with the trimmed text, case aside, and are not exactly it; at most six.
    static QStringList matches(const QString& text, const QStringList& suggestions);

    QSize sizeHint() const override;

signals:
    void textChanged(const QString& text);
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QLineEdit* m_edit;
    QString m_placeholder;
    QStringList m_suggestions;
    QPointer<QWidget> m_list;
    QVBoxLayout* m_listColumn = nullptr;
};

} // namespace nolvar
