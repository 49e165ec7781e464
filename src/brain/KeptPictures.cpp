/*
 * Fetches pictures by path and keeps the decoded images in memory, bounded by count and by bytes.
 * A load first looks in the cache; on a miss it turns the path into a request, downloads and
 * decodes it, and stores the image. The hash, the order list and the byte total describe the same
 * set of pictures, so they have to change together.
 */
#include "brain/KeptPictures.h"

#include "client/Notices.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace nolvar {

std::optional<PictureRequest> PictureRequest::from(const QString& picture) {
    qsizetype start = 0;
    while (start < picture.size() && picture[start] == QLatin1Char('?'))
        ++start;
    if (start == picture.size())
        return std::nullopt;
    const qsizetype mark = picture.indexOf(QLatin1Char('?'), start);
    const QString server = mark < 0 ? picture.mid(start) : picture.mid(start, mark - start);
    const QString query = mark < 0 ? QString() : picture.mid(mark + 1);

    PictureRequest request;
    for (const QString& raw : server.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Decoding comes before the test and the encoding: "%2E%2E" is then recognised as ".." and
        // dropped, and a segment that was already encoded is not encoded twice.
        const QString segment = QUrl::fromPercentEncoding(raw.toUtf8());
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            continue;
        request.path += QLatin1Char('/') + API::segment(segment);
    }
    if (request.path.isEmpty())
        return std::nullopt;

    for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Leading "=" signs are skipped and the next one ends the name: "=a=b=c" gives the name
        // "a" and the value "b=c".
        qsizetype from = 0;
        while (from < piece.size() && piece[from] == QLatin1Char('='))
            ++from;
        const qsizetype equals = piece.indexOf(QLatin1Char('='), from);
        const QString name = equals < 0 ? piece.mid(from) : piece.mid(from, equals - from);
        const QString value = equals < 0 ? QString() : piece.mid(equals + 1);
        const bool seen = std::any_of(request.query.begin(), request.query.end(),
                                      [&](const auto& item) { return item.first == name; });
        if (!seen)
            request.query.emplace_back(name, value);
    }
    return request;
}

KeptPictures::KeptPictures(qsizetype capacity, qsizetype byteLimit, QObject* parent)
    : QObject(parent), m_capacity(std::max<qsizetype>(1, capacity)),
      m_byteLimit(std::max<qsizetype>(1, byteLimit)) {}

KeptPictures& KeptPictures::shared() {
    static KeptPictures* cache = [] {
        auto* c = new KeptPictures(200, 96 * 1024 * 1024, QCoreApplication::instance());
        QObject::connect(&Notices::shared(), &Notices::posted, c, [c](const QString& name) {
            if (name == Notices::signedOut || name == Notices::sessionEnded)
                c->clear();
        });
        return c;
    }();
    return *cache;
}

std::optional<QImage> KeptPictures::find(const QString& path) {
    const auto it = m_images.constFind(path);
    if (it == m_images.constEnd())
        return std::nullopt;
    // A hit moves the path to the end of the order, which keeps it from being the next one
    // dropped. The search is linear, over at most `m_capacity` paths.
    m_order.removeOne(path);
    m_order.append(path);
    return *it;
}

void KeptPictures::insert(const QString& path, const QImage& image) {
    // A picture already held under this path gives back its bytes and its place first; otherwise
    // it would be counted twice and listed twice.
    if (const auto it = m_images.constFind(path); it != m_images.constEnd()) {
        m_bytes -= it->sizeInBytes();
        m_order.removeOne(path);
    }
    m_images.insert(path, image);
    m_order.append(path);
    m_bytes += image.sizeInBytes();
    // The newest picture always stays, even when it alone passes the byte limit.
    while (m_order.size() > 1 && (m_order.size() > m_capacity || m_bytes > m_byteLimit)) {
        const QString oldest = m_order.takeFirst();
        m_bytes -= m_images.take(oldest).sizeInBytes();
    }
}

void KeptPictures::clear() {
    ++m_epoch;
    m_images.clear();
    m_order.clear();
    m_bytes = 0;
}

// `path` is taken by value because the coroutine still needs it after the download, when the
// caller's string may be gone.
QCoro::Task<std::optional<QImage>> KeptPictures::load(QObject* owner, QString path) {
    if (std::optional<QImage> cached = find(path))
        co_return cached;
    const std::optional<PictureRequest> request = PictureRequest::from(path);
    if (!request)
        co_return std::nullopt;
    QPointer<KeptPictures> self(this);
    const quint64 epoch = m_epoch;
    const API api(owner);
    const Result<Download> result = co_await api.download(request->path, request->query);
    if (!result)
        co_return std::nullopt; // failures are not kept: the next view tries again
    QImage image;
    if (!image.loadFromData(result->bytes))
        co_return std::nullopt;
    // A clear() during the download has raised the epoch, so the picture is not stored, but the
    // caller still receives it.
    if (self && self->m_epoch == epoch)
        self->insert(path, image);
    co_return image;
}

} // namespace nolvar

#include "moc_KeptPictures.cpp"
