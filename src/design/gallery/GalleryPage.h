#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;

namespace nolvar::gallery {

// Builds the content of one page for one appearance; called once light and once dark.
using Builder = std::function<QWidget*(bool dark)>;

// Renders a page side by side in light and dark into `<folder>/<name>.png`.
bool renderPage(const QString& folder, const QString& name, const Builder& build, int width = 560);

// A titled row of examples.
QWidget* row(const QString& caption, const QList<QWidget*>& items, bool vertical = false);
QWidget* column(const QList<QWidget*>& items, int spacing = 12);

// Puts a control into a state as the pointer would.
void hover(QWidget* widget);
void press(QAbstractButton* button);
void click(QWidget* widget, QPoint at = {});

} // namespace nolvar::gallery
