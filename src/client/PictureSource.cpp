/*
 * Keeps one process-wide picture source behind a shared pointer; replacing it leaves callers that
 * hold the old one unaffected.
 */
#include "client/PictureSource.h"

namespace nolvar {

namespace {

std::shared_ptr<PictureSource>& installed() {
    static std::shared_ptr<PictureSource> source;
    return source;
}

} // namespace

std::shared_ptr<PictureSource> PictureSource::shared() {
    return installed();
}

void PictureSource::setShared(std::shared_ptr<PictureSource> source) {
    installed() = std::move(source);
}

} // namespace nolvar
