#pragma once

#include <QAbstractButton>

namespace nolvar {

class PressStyle;

// The link to the web page an entry was kept from: the external-link icon, the page's title and, when
// there is a title, the page's host in a muted colour, on one line in the brand's text colour. A narrow
// line shortens the title first, then the host, so a long title never widens the page.
class PageLink : public QAbstractButton {
    Q_OBJECT
public:
    // `title` may be empty: the host then takes its place and nothing follows it.
    PageLink(const QString& title, const QString& host, QWidget* parent = nullptr);

    // The title and the host as drawn at the present width.
    QString shownTitle() const;
    QString shownHost() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Room {
        int title;
        int host;
    };
    Room room() const;

    QString m_title;
    QString m_host;
    PressStyle* m_press;
};

} // namespace nolvar
