#pragma once

#include "design/Appearance.h"
#include "design/DialogHost.h"
#include "platform/NotificationCenter.h"
#include "seance/FakeNotificationSink.h"
#include "seance/FakeSeanceAudio.h"
#include "seance/Lexicon.h"
#include "seance/Seance.h"
#include "session/AppModel.h"
#include "session/CalendarPort.h"
#include "support/Await.h"
#include "support/ServiceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace nolvar::test {

// A séance on a fake audio engine and a manual clock, the app state, the stand-in service, and a window
// with a dialog host to show the screens in.
class ScreenFixture : public ServiceFixture {
protected:
    class NoMeeting : public CalendarPort {};

    void SetUp() override {
        ServiceFixture::SetUp();
        QSettings().clear();
        audio = std::make_shared<FakeSeanceAudio>();
        centre = std::make_unique<NotificationCenter>(clock, &sink);
        lexicon = std::make_unique<Lexicon>();
        seance = std::make_unique<Seance>(Seance::Dependencies{audio, clock, centre.get(), &calendar,
                                                               lexicon.get(), nullptr, snapshotPath()});
        app = std::make_unique<AppModel>(clock);
        window = std::make_unique<QWidget>();
        window->resize(1100, 760);
        Appearance::force(window.get(), ColorScheme::light);
        host = new DialogHost(window.get());
    }

    void TearDown() override {
        window.reset();
        app.reset();
        seance.reset();
        ServiceFixture::TearDown();
    }

    QString snapshotPath() const { return dir.filePath("seance-en-cours.json"); }

    // Starts the séance and waits until it listens.
    void startListening() {
        ASSERT_TRUE(awaitVoid(seance->start(false)));
        ASSERT_EQ(seance->state(), SeanceState(SeanceState::Case::listening));
    }

    // A final line heard on a side ("Me" or "Them").
    void hear(const QString& label, const QString& text, double at, double to) {
        FakeSeanceAudio::Channel* channel = audio->channel(label);
        ASSERT_TRUE(channel) << label.toStdString();
        channel->handler(text, true, at, to);
    }

    // Saves a picture of the widget as <build>/screenshots/seance/<name>.png, once the short fades and
    // eases of the last change are over.
    static void shoot(QWidget* widget, const QString& name) {
        const QString folder = QStringLiteral(NOLVAR_SCREENSHOTS_DIR);
        QDir().mkpath(folder);
        test::spinUntil([] { return false; }, 200);
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
            << name.toStdString();
    }

    static void setDark(QWidget* widget, bool dark) {
        Appearance::force(widget, dark ? ColorScheme::dark : ColorScheme::light);
        widget->update();
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->update();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeSeanceAudio> audio;
    FakeNotificationSink sink;
    std::unique_ptr<NotificationCenter> centre;
    std::unique_ptr<Lexicon> lexicon;
    NoMeeting calendar;
    std::unique_ptr<Seance> seance;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<QWidget> window;
    DialogHost* host = nullptr;
};

} // namespace nolvar::test

// Readable failures for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
