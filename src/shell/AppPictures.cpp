/*
 * Connects the design kit's picture loading to the service and forgets loaded pictures when a
 * session ends.
 */
#include "shell/AppPictures.h"

#include "client/Notices.h"
#include "client/ServicePictures.h"
#include "design/ChipImage.h"
#include "design/PictureCache.h"

namespace nolvar {

void installAppPictures() {
    // The static's initializer runs on the first call only, so later calls add no second
    // connection.
    static const bool once = [] {
        PictureSource::setShared(std::make_shared<ServicePictures>());
        PictureCache& cache = PictureCache::shared();
        QObject::connect(&Notices::shared(), &Notices::posted, &cache, [&cache](const QString& name) {
            if (name == Notices::signedOut || name == Notices::sessionEnded) {
                cache.clear();
                clearChipImages();
            }
        });
        return true;
    }();
    (void)once;
}

} // namespace nolvar
