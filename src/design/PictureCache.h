#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace nolvar {

// Decoded pictures by address, kept in memory for the pictures shown again (avatars, logos). Bounded:
// the least recently used picture goes first once `capacity` are held. The app empties the shared one
// when the user signs out.
class PictureCache : public QObject {
    Q_OBJECT
public:
    explicit PictureCache(qsizetype capacity = 96, QObject* parent = nullptr);

    // The app's one cache.
    static PictureCache& shared();

    std::optional<QImage> find(const QString& address);
    void insert(const QString& address, const QImage& image);
    void clear();
    qsizetype size() const { return m_images.size(); }
    qsizetype capacity() const { return m_capacity; }

private:
    qsizetype m_capacity;
    QHash<QString, QImage> m_images;
    QList<QString> m_order; // least recently used first
};

} // namespace nolvar
