#pragma once

#include <QWidget>

namespace nolvar {

class TokenLabel;

// A page that shows only its title, for places whose screens have not arrived yet.
class EmptyPage : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPage(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // The payload of the place shown (a chat or entry identifier, a tab key); none when it has none.
    const std::optional<QString>& detail() const { return m_detail; }
    void setDetail(std::optional<QString> detail) { m_detail = std::move(detail); }

private:
    TokenLabel* m_title;
    std::optional<QString> m_detail;
};

} // namespace nolvar
