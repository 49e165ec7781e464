/*
 * Shows a picture as a button with actions beside it and leaves the work to its model. The picture
 * and "Change" both open the file picker, and the chosen path goes through fileChosen() to the
 * model's upload. The model's busy signal comes back to showBusy(), which locks the picture,
 * updates the busy display and passes the signal on. A disabled field has neither action button
 * nor overlay, and choose() does nothing there.
 */
#include "settings/kit/PictureField.h"

#include "design/Icon.h"
#include "design/Lucide.h"
#include "design/MButton.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/PressStyle.h"
#include "design/Spinner.h"
#include "settings/model/PictureModel.h"

#include <QEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace nolvar {

// The picture as a button, with the scrim and a camera (or a spinner) over it on hover and while busy.
class PictureField::Face : public QAbstractButton {
public:
    Face(QWidget* content, bool round, QWidget* parent)
        : QAbstractButton(parent), m_press(this), m_round(round) {
        // The button becomes the picture's parent and so its owner; the mouse attribute lets
        // clicks on the picture reach the button beneath.
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->move(0, 0);
        m_content = content;
        m_spinner = new Spinner(16, Palette::onBrand, this);
        m_spinner->hide();
        setAccessibleName(QStringLiteral("Change the picture"));
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override { return m_content->sizeHint(); }

    void setBusy(bool busy) {
        m_busy = busy;
        // Without an overlay, as in a disabled field, no spinner appears even while busy.
        m_spinner->setVisible(busy && m_overlay);
        update();
    }
    void setOverlay(bool overlay) { m_overlay = overlay; }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_content->resize(size());
        // Centres the 16-point spinner: in a face 64 wide it starts at x = 24.
        m_spinner->move((width() - 16) / 2, (height() - 16) / 2);
    }
    void enterEvent(QEnterEvent*) override {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        m_hover = false;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        m_spinner->raise();
        if (!m_overlay || !(m_hover || m_busy))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_press.opacity());
        QPainterPath shape;
        if (m_round)
            shape.addEllipse(QRectF(rect()));
        else
            shape.addRoundedRect(QRectF(rect()), Radius::card, Radius::card);
        painter.fillPath(shape, Palette::scrim.on(this));
        // The camera is left out while busy, since the spinner takes the same place.
        if (!m_busy)
            paintIcon(painter, Lucide::named(u"camera"),
                      QRectF(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18), 1.75, Palette::onBrand.on(this));
    }

private:
    PressStyle m_press;
    QWidget* m_content = nullptr;
    Spinner* m_spinner = nullptr;
    bool m_round;
    bool m_hover = false;
    bool m_busy = false;
    bool m_overlay = true;
};

// The exact value "avatar" gives a round overlay; with another value it gets the card's rounded
// corners.
PictureField::PictureField(AppModel& app, const QString& what, const QString& space, bool has, bool disabled,
                           QWidget* content, Done onDone, QWidget* parent)
    : QWidget(parent), m_model(new PictureModel(app, what, space, std::move(onDone), this)),
      m_disabled(disabled), m_face(new Face(content, what == QLatin1String("avatar"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::lg);
    layout->addWidget(m_face, 0, Qt::AlignVCenter);
    m_face->setOverlay(!disabled);
    m_face->setEnabled(!disabled);
    connect(m_face, &QAbstractButton::clicked, this, &PictureField::choose);
    if (!disabled) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(Spacing::sm);
        m_change = new MButton(QStringLiteral("Change"), nullptr, ButtonVariant::secondary, ControlSize::sm);
        buttons->addWidget(m_change);
        connect(m_change, &QAbstractButton::clicked, this, &PictureField::choose);
        // Without a picture m_remove stays null, and on a disabled field both buttons do, so users
        // of removeButton() and changeButton() must allow for null.
        if (has) {
            m_remove = new MButton(QStringLiteral("Remove"), nullptr, ButtonVariant::ghost, ControlSize::sm);
            buttons->addWidget(m_remove);
            connect(m_remove, &QAbstractButton::clicked, this, &PictureField::remove);
        }
        layout->addLayout(buttons);
    }
    layout->addStretch();
    connect(m_model, &PictureModel::busyChanged, this, &PictureField::showBusy);
}

bool PictureField::busy() const {
    return m_model->busy();
}

QAbstractButton* PictureField::pictureButton() const {
    return m_face;
}

void PictureField::showBusy(bool busy) {
    m_face->setBusy(busy);
    // Both conditions count: the end of an upload must not enable the face of a disabled field.
    m_face->setEnabled(!busy && !m_disabled);
    if (m_change)
        m_change->setLoading(busy);
    emit busyChanged(busy);
}

void PictureField::choose() {
    // A second call does nothing while a picker is open. The dialog deletes itself on closing,
    // which sets the QPointer m_picker back to null, so the next call works again.
    if (m_disabled || busy() || m_picker)
        return;
    QStringList patterns;
    // The filter follows the formats that Qt can read on this machine: with png and jpg alone it
    // would be "Pictures (*.png *.jpg)".
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    // The field's own: it closes when the field leaves the screen, rather than stay to pick for none.
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose a picture"),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                   QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    // This option has to be set before the dialog is shown.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PictureField> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self && !path.isEmpty())
            self->fileChosen(path);
    });
    m_picker = dialog;
    dialog->open();
}

void PictureField::fileChosen(const QString& path) {
    // Tested again because the choice arrives after choose() has returned, and the model may have
    // become busy in between.
    if (m_disabled || busy())
        return;
    m_model->upload(path);
}

void PictureField::remove() {
    m_model->remove();
}

} // namespace nolvar

#include "moc_PictureField.cpp"
