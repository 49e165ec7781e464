// Pictures for upload: squared, upright, 256 pixels, JPEG; and the picture field's upload against the
// stand-in.

#include "design/Avatar.h"
#include "session/AppModel.h"
#include "settings/kit/PictureField.h"
#include "settings/model/SquareJPEG.h"
#include "shell/ShellFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nolvar;
using namespace nolvar::test;

namespace {

// Writes the picture into memory in the given format. Quality 95 keeps JPEG colours close to the
// painted ones, so the colour checks measure squareJPEG and not this step; PNG loses nothing
// either way.
QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// A JPEG whose EXIF orientation tag says "rotate 90° clockwise to show".
QByteArray withOrientation6(QByteArray jpeg) {
    const QByteArray exif = QByteArray::fromHex("FFE10022"
                                                "457869660000"
                                                "4D4D002A00000008"
                                                "0001"
                                                "011200030000000100060000"
                                                "00000000");
    // The block goes in behind the first two bytes, the marker that opens a JPEG, and ahead of the
    // picture's own segments.
    jpeg.insert(2, exif);
    return jpeg;
}

// A missing result is recorded as a failure and gives a null image, so the caller's size check
// fails too instead of an empty optional being read.
QImage decoded(const std::optional<QByteArray>& jpeg) {
    EXPECT_TRUE(jpeg.has_value());
    if (!jpeg)
        return {};
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8\xFF"));
    return QImage::fromData(*jpeg, "JPEG");
}

// JPEG shifts colours a little, so each channel may differ by up to 39: 255 against 216 is near,
// 255 against 215 is not.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Left half red, right half blue.
QImage halves(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so the image is finished before it
    // is returned.
    QPainter(&image).fillRect(0, 0, w / 2, h, Qt::red);
    return image;
}

} // namespace

TEST(SquareJPEG, CropsTheCentreOfALargePhotoAfterCappingIt) {
    // 4000 × 3000: capped to 2048 × 1536, cropped at x = 256, so x from 500 to 3500 of the original stays.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(Qt::white);
    {
        // The painter has a block of its own, so that it has let go of the photo before the photo
        // is encoded.
        QPainter painter(&photo);
        // One pixel of the result covers 3000 / 256, about 11.7, pixels of the photo. The gap of
        // 12 keeps the red about one result pixel outside the crop, so smoothing doesn't tint the
        // edge; the blue on the right has the same gap.
        painter.fillRect(0, 0, 500 - 12, 3000, Qt::red);
        painter.fillRect(3500 + 12, 0, 500, 3000, Qt::blue);
        // Black runs from 530 to 630 in the photo, which is about 2.6 to 11.1 in the result. Pixel
        // 7 lies well inside it and pixel 1 still in the white before it, so a crop shifted by a
        // few pixels shows.
        painter.fillRect(500 + 30, 0, 100, 3000, Qt::black);
    }
    const QImage out = decoded(squareJPEG(encode(photo, "png")));
    ASSERT_EQ(out.size(), QSize(256, 256));
    EXPECT_TRUE(near(out.pixelColor(1, 128), Qt::white)) << out.pixelColor(1, 128).name().toStdString();
    EXPECT_TRUE(near(out.pixelColor(254, 128), Qt::white)) << out.pixelColor(254, 128).name().toStdString();
    EXPECT_TRUE(near(out.pixelColor(7, 128), Qt::black)) << out.pixelColor(7, 128).name().toStdString();
}

TEST(SquareJPEG, AppliesTheOrientationTag) {
    // Without the tag the square's left is red; turned upright, red is on top.
    const QByteArray plain = encode(halves(80, 40), "jpeg");
    // The middle 40 × 40 of the 80 × 40 picture runs from x = 20 to 59, with the seam at 40, so
    // red and blue still share the square evenly.
    const QImage flat = decoded(squareJPEG(plain));
    EXPECT_TRUE(near(flat.pixelColor(30, 128), Qt::red));
    EXPECT_TRUE(near(flat.pixelColor(225, 128), Qt::blue));

    // Turned clockwise, 80 × 40 becomes 40 × 80 and the left half goes to the top. The middle
    // square then has red above blue, which the points at y = 30 and y = 225 check.
    const QImage upright = decoded(squareJPEG(withOrientation6(plain)));
    ASSERT_EQ(upright.size(), QSize(256, 256));
    EXPECT_TRUE(near(upright.pixelColor(128, 30), Qt::red))
        << upright.pixelColor(128, 30).name().toStdString();
    EXPECT_TRUE(near(upright.pixelColor(128, 225), Qt::blue))
        << upright.pixelColor(128, 225).name().toStdString();
}

TEST(SquareJPEG, SmallPicturesGrowAndOtherBytesAreRefused) {
    // Cropped to 30 × 30 first, then enlarged, so a small picture has the same size as a large
    // one.
    EXPECT_EQ(decoded(squareJPEG(encode(halves(40, 30), "png"))).size(), QSize(256, 256));
    // Transparent areas come out black, not white or garbage.
    QImage clear(20, 20, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(near(decoded(squareJPEG(encode(clear, "png"))).pixelColor(128, 128), Qt::black));
    EXPECT_FALSE(squareJPEG("not a picture, only text").has_value());
    // No bytes give no result, just as text does.
    EXPECT_FALSE(squareJPEG(QByteArray()).has_value());
}

class PictureUpload : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signInAs();
        // Signing in makes requests of its own; with the log emptied, the counts below cover the
        // picture's requests alone.
        service.clearLog();
    }
    QTemporaryDir dir;
};

TEST_F(PictureUpload, UploadsTheSquareThenRunsOnDoneThenSaysSaved) {
    service.on("PUT", "/api/media/avatar", standin::Reply::json(200, "{}"));
    const QString path = dir.filePath("me.png");
    ASSERT_TRUE(halves(300, 200).save(path));
    QStringList toastsAtDone;
    bool done = false;
    AppModel* app = model.get();
    // Notes which toasts stand at the moment it runs. An empty list afterwards proves that the
    // refresh came before "Picture saved".
    auto onDone = [app, &toastsAtDone, &done]() -> QCoro::Task<> {
        for (const auto& t : app->toasts().items())
            toastsAtDone.append(t.text);
        done = true;
        co_return;
    };
    PictureField field(*model, "avatar", "", false, false, new Avatar("", "Ada", 64), onDone);
    EXPECT_FALSE(field.removeButton());
    field.fileChosen(path);
    // Busy has to be set before fileChosen() returns, or the wait below could end before the
    // upload has begun.
    EXPECT_TRUE(field.busy());
    ASSERT_TRUE(spinUntil([&] { return !field.busy(); }));
    const auto put = service.last("PUT", "/api/media/avatar");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->header("content-type"), "image/jpeg");
    // The field was given an empty space id, and such a request carries no space header; the logo
    // tests pass "w2" and expect it there.
    EXPECT_FALSE(put->header("x-nolvar-space").has_value());
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(put->body), "JPEG").size(), QSize(256, 256));
    EXPECT_TRUE(done);
    EXPECT_TRUE(toastsAtDone.isEmpty());
    ASSERT_EQ(model->toasts().items().size(), 1);
    EXPECT_EQ(model->toasts().items().front().text, "Picture saved");
}

// A picture chosen just before the user leaves the page is still uploaded, and the caller's refresh still
// runs.
TEST_F(PictureUpload, AChosenPictureIsUploadedAfterItsFieldIsGone) {
    service.on("PUT", "/api/media/logo", standin::Reply::json(200, "{}"));
    const QString path = dir.filePath("logo.png");
    ASSERT_TRUE(halves(300, 200).save(path));
    bool done = false;
    auto onDone = [&done]() -> QCoro::Task<> {
        done = true;
        co_return;
    };
    auto field = std::make_unique<PictureField>(*model, "logo", "w2", false, false, new QWidget, onDone);
    field->fileChosen(path);
    // Deletes the field with the upload still under way. What remains of the work can't lean on
    // the field, and it sets `done`, a local that outlives the wait.
    field.reset();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    const auto put = service.last("PUT", "/api/media/logo");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->header("x-nolvar-space"), "w2");
    ASSERT_EQ(model->toasts().items().size(), 1);
    EXPECT_EQ(model->toasts().items().front().text, "Picture saved");
}

TEST_F(PictureUpload, AFileThatIsNoPictureIsRefusedWithoutARequest) {
    const QString path = dir.filePath("fake.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .png but the bytes are text, so the refusal has to come from the content.
    file.write("hello");
    file.close();
    PictureField field(*model, "logo", "w2", true, false, new QWidget, {});
    ASSERT_TRUE(field.removeButton());
    field.fileChosen(path);
    ASSERT_TRUE(spinUntil([&] { return !field.busy(); }));
    EXPECT_EQ(service.count("PUT", "/api/media/logo"), 0);
    ASSERT_EQ(model->toasts().items().size(), 1);
    EXPECT_EQ(model->toasts().items().front().text, "That file isn't a picture we can read.");
    EXPECT_TRUE(model->toasts().items().front().danger);

    // A missing file does nothing at all.
    model->toasts().dismiss(model->toasts().items().front().id);
    field.fileChosen(dir.filePath("missing.png"));
    ASSERT_TRUE(spinUntil([&] { return !field.busy(); }));
    EXPECT_TRUE(model->toasts().items().isEmpty());

    // Removal sends the space's header and no toast.
    service.on("DELETE", "/api/media/logo", standin::Reply::json(200, "{}"));
    field.remove();
    // No upload was sent before this, so the first request in the log is the removal.
    ASSERT_TRUE(service.waitForRequests(1, 5000));
    EXPECT_EQ(service.last("DELETE", "/api/media/logo")->header("x-nolvar-space"), "w2");
}
