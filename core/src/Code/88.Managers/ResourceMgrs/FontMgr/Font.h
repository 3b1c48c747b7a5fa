// A TrueType or OpenType face opened with FreeType from a loaded file, with a stroker for outlined
// text and a cache of glyphs rendered on demand (per size, bold flag and outline thickness), plus
// the metrics the text layout asks for. Loading may run on the loader worker; everything else,
// glyph textures included, runs on the core thread.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Code/88.Managers/ResourceMgrs/FontMgr/Glyph.h"
#include "Code/90.Utility/Vector.h"

// FreeType's handle types, without its headers.
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_StrokerRec_* FT_Stroker;

namespace zav {

class NStream;

class Font {
public:
    // The glyphs of one character size, by glyph key; a stored glyph never moves.
    struct Page {
        std::unordered_map<uint64_t, Glyph> glyphs;
    };

    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens face 0 of the stream's bytes; the stream is kept while the face lives.
    bool loadFromStream(const std::shared_ptr<NStream>& stream);
    // The last failed load's error line, naming the file and FreeType's reason; nothing is logged.
    const std::wstring& LoadError() const { return m_loadError; }
    // The cached glyph, rendered on first request. Every code point the face lacks shares the
    // entry of its missing-glyph shape.
    const Glyph& getGlyph(uint32_t codePoint, uint32_t characterSize, bool bold, float outlineThickness);
    Glyph loadGlyph(uint32_t codePoint, uint32_t characterSize, bool bold, float outlineThickness);
    bool setCurrentSize(uint32_t characterSize);

    // In pixels; (0, 0) when either code point is 0 or the face has no kerning.
    CoreMath::Vector2f getKerning(uint32_t first, uint32_t second, uint32_t characterSize);
    float getLineSpacing(uint32_t characterSize);
    // Positive below the baseline.
    float getUnderlinePosition(uint32_t characterSize);
    float getUnderlineThickness(uint32_t characterSize);
    bool getFontSupportsVertical() const;

    // Frees the FreeType objects; the glyph cache and the stream stay.
    void cleanup();

    const std::shared_ptr<NStream>& GetStream() const { return m_stream; }
    bool IsLoaded() const { return m_face != nullptr; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    FT_Stroker m_stroker = nullptr;
    std::unordered_map<uint32_t, Page> m_pages;
    std::shared_ptr<NStream> m_stream;
    std::wstring m_loadError;
};

}  // namespace zav
