// The Ogg decoder's reader over a movie already loaded into memory (from a folder or a data
// archive alike): it reads the stream's bytes in place and holds the stream until it is closed.
#pragma once

#include <memory>

#include "Code/81.Components/Buffers/VideoBuffer/theora/OggDecoder.h"

namespace zav {

class NStream;

// Null only when the reader cannot be allocated.
OggReader* OggStreamReader_Open(std::shared_ptr<NStream> stream);

}  // namespace zav
