#pragma once

#include <QWidget>

namespace nolvar {

class Picture;

// A person as a round picture, or as their initials on a tinted disc while there is none.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(const QString& src, const QString& name, int size, QWidget* parent = nullptr);

    // The first character (as the reader sees it) of each of the first two words, upper-cased; words are
    // split at spaces, at signs and full stops.
    static QString initials(const QString& name);
    // The size of the initials: 11 points below a size of 30, else 13.
    static int initialsSize(int size) { return size < 30 ? 11 : 13; }

    Picture* picture() const { return m_picture; }
    QString name() const { return m_name; }
    QSize sizeHint() const override { return {m_size, m_size}; }

private:
    Picture* m_picture;
    QString m_name;
    int m_size;
};

// The first user-perceived character of a text, upper-cased (empty for an empty text).
QString firstCharacterUpper(const QString& text);

} // namespace nolvar
