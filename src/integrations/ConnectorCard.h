#pragma once

#include "client/JSON.h"
#include "integrations/model/Connector.h"

#include <QWidget>

#include <optional>

namespace nolvar {

class MButton;

// The card of one connector: its logo and label with what it can do, the connected account's name, the
// status badge (a label only), the calendars of a connected calendar connection, the last error or health
// note, and, for those who may change it, the buttons that connect, reconnect, open its settings or
// disconnect it. The buttons hand the connector to the tab; a click on the card opens its options when the
// tab gives it that.
class ConnectorCard : public QWidget {
    Q_OBJECT
public:
    // `calendarList` (may be null) is shown under the header of a connected connector; the card owns it.
    ConnectorCard(Connector c, QWidget* calendarList = nullptr, bool opens = false,
                  QWidget* parent = nullptr);

    const Connector& connector() const { return m_c; }
    bool opens() const { return m_opens; }
    // Asks for the connector's options, when the card opens them: a click, a key or an assistive press.
    void open();
    MButton* firstButton() const { return m_first; }
    MButton* disconnectButton() const { return m_off; }

signals:
    void connectRequested(const nolvar::Connector& c);
    void disconnectRequested(const nolvar::Connector& c);
    void openRequested(const nolvar::Connector& c);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Connector m_c;
    bool m_opens;
    bool m_hover = false;
    MButton* m_first = nullptr;
    MButton* m_off = nullptr;
};

// The 40-point logo of a connector kind: the product's logo for the kinds that have one, else a tile.
class ConnectorLogo : public QWidget {
    Q_OBJECT
public:
    explicit ConnectorLogo(QString kind, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }
    static const QStringList& productKinds();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_kind;
};

} // namespace nolvar
