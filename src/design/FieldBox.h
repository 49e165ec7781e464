#pragma once

#include "design/Metrics.h"

#include <QWidget>

#include <optional>

namespace nolvar {

// The rounded frame every input draws around its content: a surface fill and a 1-point border inside it,
// the accent colour while focused, else lineStrong; the whole at opacity 0.6 when disabled.
// By default it is focused while keyboard focus is anywhere inside it; setFocusedOverride forces a look.
class FieldBox : public QWidget {
    Q_OBJECT
public:
    explicit FieldBox(QWidget* parent = nullptr, double radius = Radius::control,
                      std::optional<int> height = std::nullopt);
    ~FieldBox() override;

    // Puts `content` inside the frame with the given padding.
    void setContent(QWidget* content, const QMargins& padding);
    QWidget* content() const { return m_content; }

    bool isFocusedLook() const;
    void setFocusedOverride(std::optional<bool> focused);
    double radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateOpacity();

    double m_radius;
    QWidget* m_content = nullptr;
    std::optional<bool> m_focusOverride;
    bool m_hasFocusWithin = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace nolvar
