/*
 * Turns a chosen picture file into a small square JPEG without holding up the calling thread.
 * preparePicture reads the file on a pool thread, passes the bytes to squareJPEG there and hands
 * the outcome back through a future. squareJPEG works wholly in memory: decode, shrink, crop,
 * encode.
 */
#include "settings/model/SquareJPEG.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace nolvar {

std::optional<QByteArray> squareJPEG(const QByteArray& bytes) {
    QBuffer input;
    input.setData(bytes);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    // The buffer has no file name to go by, so the format is found from the bytes themselves.
    reader.setDecideFormatFromContent(true);
    // Scaling while decoding keeps a large photo's memory low; the factor is the same on both sides, so
    // it does not matter that the orientation is applied afterwards.
    const QSize stored = reader.size();
    constexpr int longest = 2048;
    // A stored size of 6000 × 4000 gives a factor of about 0.341 and decodes at 2048 × 1365. The
    // lower bound of 1 matters for strips: 10000 × 1 would otherwise round to a height of 0.
    if (stored.isValid() && std::max(stored.width(), stored.height()) > longest) {
        const double factor = double(longest) / std::max(stored.width(), stored.height());
        reader.setScaledSize(QSize(std::max(1, int(stored.width() * factor + 0.5)),
                                   std::max(1, int(stored.height() * factor + 0.5))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Catches a large image whose size the reader could not tell before decoding.
    if (std::max(image.width(), image.height()) > longest)
        image = image.scaled(longest, longest, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    const int side = std::min(image.width(), image.height());
    // For 2048 × 1365 the side is 1365 and the square starts at x = 341, y = 0.
    const QRect square((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QImage out(256, 256, QImage::Format_RGB32);
    // RGB32 has no alpha, so transparent parts of the picture come out black.
    out.fill(Qt::black);
    {
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, 256, 256), image, square);
    }
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(86);
    if (!writer.write(out))
        return std::nullopt;
    return jpeg;
}

QFuture<PreparedPicture> preparePicture(const QString& path) {
    // A QPromise cannot be copied, so the task holds it through a shared pointer, which keeps it
    // alive after this function returns.
    auto promise = std::make_shared<QPromise<PreparedPicture>>();
    QFuture<PreparedPicture> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        PreparedPicture result;
        QFile file(path);
        // A missing file has size 0, passes this test and then fails to open, which leaves the
        // kind at unreadable.
        if (file.size() > maxPictureFileBytes) {
            result.kind = PreparedPicture::Kind::notPicture;
        } else if (file.open(QIODevice::ReadOnly)) {
            // Asks for one byte over the limit: a file that grew after the size check is then seen
            // as too large, not cut short and decoded.
            const QByteArray bytes = file.read(maxPictureFileBytes + 1);
            if (bytes.size() > maxPictureFileBytes) {
                result.kind = PreparedPicture::Kind::notPicture;
            } else if (std::optional<QByteArray> jpeg = squareJPEG(bytes)) {
                result.kind = PreparedPicture::Kind::jpeg;
                result.jpeg = std::move(*jpeg);
            } else {
                result.kind = PreparedPicture::Kind::notPicture;
            }
        }
        // The result has to be added before finish(), as a finished promise takes no more results.
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

} // namespace nolvar
