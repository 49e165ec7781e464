#pragma once

#include "design/Palette.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

namespace nolvar {

// Where a tap in a widget goes: every piece that opens a link carries it in this property, and so does the
// face for a tap anywhere else.
inline constexpr char widgetLinkProperty[] = "widgetLink";

// The link a tap at `pos` (in the face's coordinates) opens: that of the innermost piece under it that has
// one, else the face's own.
QString linkAt(const QWidget* face, const QPoint& pos);
// Every link of a face and of the pieces in it, the face's first.
QStringList linksOf(const QWidget* face);

// Opens a widget's link, tapped in `from` (a piece, or the widget it is in). The host installs the desktop's
// opener, which says so on the widget when the link could not be opened; until then a tap does nothing.
using WidgetLinkOpener = std::function<void(const QString& link, QWidget* from)>;
void openWidgetLink(const QString& link, QWidget* from);
void setWidgetLinkOpener(WidgetLinkOpener opener);

// A piece that opens a link (unless it is still): a click on it, or Return or Space when it has the focus.
// It adds no look of its own: its content is laid out in `layout()`. A reader meets it as a push button
// named by its accessible name, whose press opens the link.
class Go : public QWidget {
    Q_OBJECT
public:
    Go(const QString& link, bool still, QWidget* parent = nullptr);

    // Empty when still.
    QString link() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The ring shows only for focus that came from the keyboard, never for the focus a new window gives.
    bool m_ring = false;
};

// A rounded rectangle (or capsule, with a radius of half its height) filled with a colour token, behind
// whatever its layout holds.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(const Token& fill, double radius, QWidget* parent = nullptr);
    // A capsule or circle: the radius is half the height.
    static constexpr double capsule = -1;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Token m_fill;
    double m_radius;
};

// A bar of `fraction` of its width in the accent colour over a track in the brand's soft tint, 4 px high.
class ProgressTrack : public QWidget {
    Q_OBJECT
public:
    explicit ProgressTrack(double fraction, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }
    QSize sizeHint() const override { return {100, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
};

// The header line of the Brain and Tasks widgets: the text, then the count in a fainter colour when present
// and above zero.
QWidget* makeHeaderLabel(const QString& text, std::optional<qint64> count, QWidget* parent);

// The round microphone button of the Ask widget, opening a new chat to speak.
QWidget* makeSpeakButton(bool still, QWidget* parent);

// The face of one widget: the surface colour with rounded corners, 16 px of margin, its content and its own
// link for a tap outside any piece.
class WidgetFaceView : public QWidget {
    Q_OBJECT
public:
    WidgetFaceView(const QString& link, QWidget* parent = nullptr);
    QBoxLayout* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* m_content;
};

// A vertical or horizontal box without margins.
QBoxLayout* stack(QWidget* on, Qt::Orientation orientation, int spacing);

} // namespace nolvar
