#pragma once

// The brand font files made by the build from the npm font packages (FontData.cpp is generated).
namespace nolvar::font_data {

struct Blob {
    const char* key; // family and weight, such as "geist-mono-400"
    const unsigned char* data;
    unsigned int size;
};

extern const Blob blobs[];
extern const int blobCount;

} // namespace nolvar::font_data
