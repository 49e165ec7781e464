/*
 * Builds the rows and icons of native menus. MenuItem::add escapes the label, gives the action its
 * icon and connects its callback; plain icons come from menuIcon's process-wide cache, destructive
 * ones are made anew for each row. Either way the icon holds an engine that resolves its colour
 * only when it paints, so a cached icon follows a change of appearance.
 */
#include "design/MenuItem.h"

#include "design/Appearance.h"
#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/Palette.h"

#include <QAction>
#include <QHash>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace nolvar {

namespace {

// Paints the icon for each mode at whatever pixel ratio the menu asks.
class MenuIconEngine : public QIconEngine {
public:
    MenuIconEngine(const Lucide& icon, std::optional<Token> color) : m_icon(icon), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const bool dark = Appearance::shared().isDark();
        QColor color = m_color ? m_color->resolve(dark) : Palette::text.resolve(dark);
        // Disabled wins over a given colour, so a destructive icon dims too.
        if (mode == QIcon::Disabled)
            color = Palette::textFaint.resolve(dark);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintIcon(*painter, m_icon, QRectF(rect), iconWeight, color);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pix(size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pix;
    }

    // The buffer has size times scale pixels, but the device pixel ratio lets paint keep working
    // in points: 16 by 16 at scale 2 fills 32 by 32 pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pix(size * scale);
        pix.setDevicePixelRatio(scale);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pix;
    }

    QIconEngine* clone() const override { return new MenuIconEngine(m_icon, m_color); }

private:
    // Held by reference: the Lucide must outlive the QIcon and its clones, and a cached icon lives
    // as long as the process.
    const Lucide& m_icon;
    std::optional<Token> m_color;
};

QIcon makeIcon(const Lucide& icon, std::optional<Token> color) {
    return QIcon(new MenuIconEngine(icon, color));
}

} // namespace

QIcon menuIcon(const Lucide& icon, double size) {
    static QHash<QString, QIcon> cache; // main thread only; lives for the process
    // The key names no colour, so only icons in the default text colour may enter this cache.
    const QString key = icon.name + QLatin1Char('@') + QString::number(qint64(std::trunc(size)));
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QIcon made = makeIcon(icon, std::nullopt);
    cache.insert(key, made);
    return made;
}

QString menuText(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QAction* MenuItem::add(QMenu* menu, const QString& label, const Lucide* icon, Role role,
                       std::function<void()> action) {
    auto* item = menu->addAction(menuText(label));
    if (icon)
        item->setIcon(role == Role::destructive ? makeIcon(*icon, Palette::danger) : menuIcon(*icon, 16));
    item->setProperty("destructive", role == Role::destructive);
    // With the menu as context object, the connection ends when the menu is destroyed; an empty
    // action connects nothing.
    if (action)
        QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return item;
}

} // namespace nolvar
