#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {
class BrandLabel;
}

namespace nolvar::usage {

// One figure of the month: a muted label, the figure in the serif, and an optional line under it.
class Highlight : public QWidget {
    Q_OBJECT
public:
    Highlight(const QString& label, const QString& value, const std::optional<QString>& sub,
              QWidget* parent = nullptr);

    // Changes the figure and its line in place (the line is hidden when absent).
    void set(const QString& value, const std::optional<QString>& sub);
    QString value() const;
    std::optional<QString> sub() const;

private:
    QString m_label;
    QWidget* m_subGap;
    BrandLabel* m_sub;
    BrandLabel* m_value;
};

} // namespace nolvar::usage
