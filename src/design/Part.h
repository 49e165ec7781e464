#pragma once

#include <QWidget>

#include <optional>

namespace nolvar {

class BrandLabel;

// One titled section of a page: an optional header (the serif title, an optional count after it in the
// muted colour, and an action at the trailing edge, at least 30 points high), 24 points above the content.
// Without a title and an action there is no header. It rises into place the first time it is shown.
class Part : public QWidget {
    Q_OBJECT
public:
    // `action` and `content` may be null; the part takes ownership of both.
    Part(const std::optional<QString>& title, std::optional<int> count, QWidget* action, QWidget* content,
         QWidget* parent = nullptr);

    static constexpr int headerMinHeight = 30;

    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    // The count text shown after the title: the number when it is at least 1, else nothing.
    static QString countText(std::optional<int> count);
    BrandLabel* countLabel() const { return m_count; }

private:
    QWidget* m_header = nullptr;
    QWidget* m_content;
    BrandLabel* m_count = nullptr;
};

} // namespace nolvar
