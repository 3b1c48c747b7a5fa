// WAV, FLAC and MP3 through libsndfile, read from memory through its virtual I/O. 8-bit unsigned
// and float files keep their samples; everything else is decoded to 16-bit.
#pragma once

#include "Platform/Audio/Importer.h"

namespace zav::Audio {

class SndfileImporter : public Importer {
public:
    bool openData(std::span<const char> data) override;
};

}  // namespace zav::Audio
