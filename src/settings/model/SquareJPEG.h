#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace nolvar {

// An uploaded picture: the image upright (its orientation tag applied), at most 2048 pixels on its longest
// side, its centre square drawn on black into 256 × 256 pixels, written as JPEG at quality 86. None when
// the bytes are no image Qt can decode within its allocation limit.
std::optional<QByteArray> squareJPEG(const QByteArray& bytes);

// What preparing a chosen file gave.
struct PreparedPicture {
    enum class Kind { unreadable, notPicture, jpeg };
    Kind kind = Kind::unreadable;
    QByteArray jpeg;
};

// Files larger than this are not read.
inline constexpr qint64 maxPictureFileBytes = 50 * 1024 * 1024;

// Reads the file (at most 50 MB) and runs squareJPEG, on a pool thread.
QFuture<PreparedPicture> preparePicture(const QString& path);

} // namespace nolvar
