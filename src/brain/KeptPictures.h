#pragma once

#include "client/API.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace nolvar {

// Where the picture kept with an entry is fetched from: a path under the service origin, made of encoded
// segments, and the query items written after its "?".
struct PictureRequest {
    QString path;
    API::Query query;

    // The server path runs from after any leading "?" to the next "?"; the rest is the query, split at
    // "&" with the first value of a name winning. Every segment of the server path is encoded on its own
    // and joined under the origin, so no path can name a scheme or another host; "." and ".." segments are
    // dropped. None for a path that is empty or only "?" signs.
    static std::optional<PictureRequest> from(const QString& picture);
    friend bool operator==(const PictureRequest&, const PictureRequest&) = default;
};

// The decoded pictures of entries by their full path (query included), kept in memory so that lists and
// pages showing an entry again draw it at once. Bounded: the least recently used go first once more than
// `capacity` pictures or `byteLimit` bytes are held. Emptied at sign-out; a fetch that was under way then
// is not stored. Main thread only.
class KeptPictures : public QObject {
    Q_OBJECT
public:
    explicit KeptPictures(qsizetype capacity = 200, qsizetype byteLimit = 96 * 1024 * 1024,
                          QObject* parent = nullptr);

    // The app's one cache, emptied at every sign-out ("nolvar.session-ended") and on "nolvar.signed-out".
    static KeptPictures& shared();

    std::optional<QImage> find(const QString& path);
    void insert(const QString& path, const QImage& image);
    void clear();
    qsizetype size() const { return m_order.size(); }
    qsizetype bytes() const { return m_bytes; }

    // The picture of `path`: from the cache, else fetched through the client and stored. None when the
    // path names nothing, the fetch fails or is cancelled (with `owner`), or the bytes are no picture.
    QCoro::Task<std::optional<QImage>> load(QObject* owner, QString path);

private:
    qsizetype m_capacity;
    qsizetype m_byteLimit;
    qsizetype m_bytes = 0;
    quint64 m_epoch = 0; // bumped by clear(), so a fetch begun before a sign-out is dropped
    QHash<QString, QImage> m_images;
    QList<QString> m_order; // least recently used first
};

} // namespace nolvar
