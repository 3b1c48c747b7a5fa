// Ogg Vorbis through libvorbisfile, the reference decoder, which is made for files from strangers;
// decoded to 16-bit interleaved samples.
#pragma once

#include "Platform/Audio/Importer.h"

namespace zav::Audio {

class VorbisImporter : public Importer {
public:
    bool openData(std::span<const char> data) override;
};

}  // namespace zav::Audio
