#pragma once

#include <QAbstractButton>
#include <QUrl>

namespace nolvar {

// A web address as a short link: without its http(s) scheme and one final slash, cut in the middle when
// it does not fit. A click asks for the address to be opened (only web addresses are).
class LinkText : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkText(QUrl url, QWidget* parent = nullptr);
    static QString shown(const QUrl& url);
    QSize sizeHint() const override;

signals:
    void openRequested(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
};

} // namespace nolvar
