#pragma once

namespace nolvar {

// Makes the service the design kit's source of pictures, and empties the shared picture cache when the user
// signs out. Once per process.
void installAppPictures();

} // namespace nolvar
