// A vertex array object: how the vertex and index buffers it owns are read, the primitive and the
// vertex count. A shader program draws it (AbstractShaderProgram::draw).
#pragma once

#include <vector>

#include <GLES3/gl3.h>

#include "Platform/Gfx/Buffer.h"
#include "Platform/Gfx/Context.h"
#include "Platform/OwnedName.h"

namespace zav::Gfx {

enum class MeshPrimitive : GLenum {
    Lines = GL_LINES,
    Triangles = GL_TRIANGLES,
    TriangleStrip = GL_TRIANGLE_STRIP,
    TriangleFan = GL_TRIANGLE_FAN,
};

enum class MeshIndexType : GLenum {
    UnsignedShort = GL_UNSIGNED_SHORT,
    UnsignedInt = GL_UNSIGNED_INT,
};

std::size_t indexSize(MeshIndexType type);

// One attribute of an interleaved vertex: its generic location (GenericAttributes.h) and
// its components. Float attributes are read as floats, UnsignedInt ones as integers (joint ids).
struct VertexAttribute {
    enum class Type { Float, UnsignedInt };
    GLuint location = 0;
    int components = 3;
    Type type = Type::Float;

    // Bytes the attribute takes in a vertex.
    int size() const { return components * 4; }
};

class Mesh {
public:
    explicit Mesh(MeshPrimitive primitive = MeshPrimitive::Triangles);
    // The buffers go after the vertex array that referenced them.
    ~Mesh() { _id.reset(); }
    Mesh(Mesh&&) noexcept = default;
    Mesh& operator=(Mesh&&) noexcept = default;

    GLuint id() const { return _id; }

    MeshPrimitive primitive() const { return _primitive; }
    Mesh& setPrimitive(MeshPrimitive primitive);
    // Vertices drawn, or indices when the mesh has an index buffer. 0 draws nothing.
    int count() const { return _count; }
    Mesh& setCount(int count);

    // Takes the buffer. Its vertices start at offset and hold the attributes one after another;
    // the stride is the sum of their sizes (position + texture coordinates: 20 bytes).
    Mesh& addVertexBuffer(Buffer&& buffer, GLintptr offset, const std::vector<VertexAttribute>& attributes);
    // Takes the buffer; the indices start at offset.
    Mesh& setIndexBuffer(Buffer&& buffer, GLintptr offset, MeshIndexType type);

    // The buffers in the order they were given (vertex buffers and the index buffer), for
    // refilling in place: the vertex array keeps reading them.
    Buffer& buffer(std::size_t index) { return _buffers.at(index); }

    bool isIndexed() const { return _indexed; }
    MeshIndexType indexType() const { return _indexType; }

private:
    friend class AbstractShaderProgram;
    // Issues the draw call with whatever program is in use.
    void drawInternal() const;

    OwnedName<GLuint, Context::hasCurrent, glDeleteVertexArrays> _id;
    MeshPrimitive _primitive;
    int _count = 0;
    bool _indexed = false;
    MeshIndexType _indexType = MeshIndexType::UnsignedShort;
    GLintptr _indexOffset = 0;
    std::vector<Buffer> _buffers;
};

}  // namespace zav::Gfx
