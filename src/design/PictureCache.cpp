/*
 * Holds images in a hash beside a list of the same addresses in order of use; both must change
 * together, since eviction takes its address from the list.
 */
#include "design/PictureCache.h"

#include <QCoreApplication>

namespace nolvar {

PictureCache::PictureCache(qsizetype capacity, QObject* parent)
    : QObject(parent), m_capacity(std::max<qsizetype>(1, capacity)) {}

PictureCache& PictureCache::shared() {
    static PictureCache* cache = new PictureCache(96, QCoreApplication::instance());
    return *cache;
}

std::optional<QImage> PictureCache::find(const QString& address) {
    const auto it = m_images.constFind(address);
    if (it == m_images.constEnd())
        return std::nullopt;
    // With a, b and c held, finding a leaves b as the next to go.
    m_order.removeOne(address);
    m_order.append(address);
    return *it;
}

void PictureCache::insert(const QString& address, const QImage& image) {
    // The old entry goes first so that an address stands in the list once; a stale duplicate would
    // evict a fresh image.
    if (m_images.contains(address))
        m_order.removeOne(address);
    m_images.insert(address, image);
    m_order.append(address);
    while (m_order.size() > m_capacity)
        m_images.remove(m_order.takeFirst());
}

void PictureCache::clear() {
    m_images.clear();
    m_order.clear();
}

} // namespace nolvar

#include "moc_PictureCache.cpp"
