#pragma once

#include "client/AppGroup.h"
#include "widgets/model/WidgetCatalog.h"

#include <QDateTime>
#include <QWidget>

namespace nolvar {

// The gallery of widgets to add: each kind's name and description, and a preview of each of its sizes,
// from what the app group holds or else from the sample, with an Add button under each.
class WidgetGallery : public QWidget {
    Q_OBJECT
public:
    explicit WidgetGallery(AppGroup group, QWidget* parent = nullptr);

    // Makes the previews again for `now` (each showing).
    void refresh(const QDateTime& now = QDateTime::currentDateTime());

signals:
    void addRequested(const QString& kind, nolvar::WidgetFamily family);

private:
    AppGroup m_group;
    QWidget* m_list = nullptr;
};

} // namespace nolvar
