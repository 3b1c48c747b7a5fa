#include "Platform/Gfx/GltfImporter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <sstream>
#include <string_view>

#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "Platform/Console.h"
#include "Platform/Image/Codec.h"
#include "Platform/JsonNesting.h"

namespace zav::Gfx {

struct GltfImporter::State {
    tinygltf::Model model;
    std::string name;
    // Mesh id -> (glTF mesh, primitive).
    std::vector<std::pair<unsigned, unsigned>> primitives;
    // First mesh id of each glTF mesh.
    std::vector<unsigned> firstPrimitive;
    // Per node: the node listing it as a child, or -1.
    std::vector<int> parents;
};

namespace {

// tinygltf reads no file of its own: a .glb carries its data.
// Every named file "exists", so the reader asks for it and its refusal says why, where a file
// that is really there would otherwise be reported as not found.
bool anyFileExists(const std::string&, void*) { return true; }
std::string keepPath(const std::string& path, void*) { return path; }
bool noFileRead(std::vector<unsigned char>*, std::string* err, const std::string&, void*)
{
    if (err)
        *err += "only data inside the .glb is read";
    return false;
}
bool noFileWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
// Images are decoded after the whole file has been checked, from their buffer views.
bool deferImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*)
{
    return true;
}

// The deepest nesting of arrays and objects a model's JSON may have: the glTF library reads it by
// recursion, so a deeper file would exhaust the stack.
constexpr int kMaxJsonDepth = 128;

// The JSON chunk of a binary glTF; empty when the header holds none (the library then says why).
std::string_view gltfJsonChunk(std::span<const std::uint8_t> bytes)
{
    const auto u32 = [&bytes](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 20 || u32(16) != 0x4E4F534Au)  // "JSON"
        return {};
    const std::size_t length = std::min<std::size_t>(u32(12), bytes.size() - 20);
    return {reinterpret_cast<const char*>(bytes.data()) + 20, length};
}

// Prints tinygltf's texts, one line each.
void gltfPrintLines(const std::string& text, Console::Channel channel)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            Console::Output(channel) << line;
}

int gltfComponentSize(int type)
{
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

int gltfComponentCount(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

bool gltfInRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }
bool gltfInRangeOrNone(int index, std::size_t size) { return index == -1 || gltfInRange(index, size); }

std::string gltfItem(const char* kind, std::size_t index) { return std::string(kind) + " " + std::to_string(index); }

// The first size or offset the file gives below 0, which the library takes as not given at all;
// empty when there is none.
std::string gltfFindNegativeNumber(std::string_view chunk)
{
    const nlohmann::json root = nlohmann::json::parse(chunk, nullptr, false);
    if (!root.is_object())
        return {};
    const auto negative = [](const nlohmann::json& object, std::initializer_list<const char*> keys) -> std::string {
        if (!object.is_object())
            return {};
        for (const char* key : keys) {
            const auto found = object.find(key);
            if (found != object.end() && found->is_number() && found->get<double>() < 0)
                return std::string(key) + " " + found->dump();
        }
        return {};
    };
    const struct {
        const char* array;
        const char* item;
        std::initializer_list<const char*> keys;
    } kinds[] = {
        {"bufferViews", "buffer view", {"byteOffset", "byteLength", "byteStride"}},
        {"accessors", "accessor", {"byteOffset", "count"}},
    };
    for (const auto& kind : kinds) {
        const auto items = root.find(kind.array);
        if (items == root.end() || !items->is_array())
            continue;
        for (std::size_t i = 0; i < items->size(); ++i) {
            const nlohmann::json& item = (*items)[i];
            std::string bad = negative(item, kind.keys);
            if (bad.empty() && item.is_object() && item.contains("sparse")) {
                const nlohmann::json& sparse = item["sparse"];
                bad = negative(sparse, {"count"});
                if (bad.empty() && sparse.is_object())
                    for (const char* part : {"indices", "values"})
                        if (bad.empty() && sparse.contains(part))
                            if (bad = negative(sparse[part], {"byteOffset"}); !bad.empty())
                                bad = std::string("sparse ") + part + " " + bad;
            }
            if (!bad.empty())
                return gltfItem(kind.item, i) + " has " + bad + ", below 0";
        }
    }
    return {};
}

// Whether a sparse part of count elements of size bytes from offset fits in the view.
bool gltfSparseFits(const tinygltf::Model& m, int view, int offset, std::uint64_t count, int size)
{
    if (!gltfInRange(view, m.bufferViews.size()) || offset < 0 || size <= 0)
        return false;
    return static_cast<std::uint64_t>(offset) + count * static_cast<std::uint64_t>(size) <=
           m.bufferViews[static_cast<std::size_t>(view)].byteLength;
}

// The first thing out of range, or empty when the whole model holds together; parents then holds
// each node's parent, -1 for none.
std::string gltfFindBadItem(const tinygltf::Model& m, std::vector<int>& parents)
{
    for (std::size_t i = 0; i < m.bufferViews.size(); ++i) {
        const tinygltf::BufferView& view = m.bufferViews[i];
        if (!gltfInRange(view.buffer, m.buffers.size()))
            return gltfItem("buffer view", i) + " names buffer " + std::to_string(view.buffer);
        const std::uint64_t end = std::uint64_t{view.byteOffset} + view.byteLength;
        if (end > m.buffers[static_cast<std::size_t>(view.buffer)].data.size())
            return gltfItem("buffer view", i) + " lies past the end of its buffer";
    }
    for (std::size_t i = 0; i < m.accessors.size(); ++i) {
        const tinygltf::Accessor& accessor = m.accessors[i];
        const int size = gltfComponentSize(accessor.componentType) * gltfComponentCount(accessor.type);
        if (size == 0)
            return gltfItem("accessor", i) + " has an unknown element type";
        if (accessor.sparse.isSparse) {
            const auto sparseCount = static_cast<std::uint64_t>(std::max(accessor.sparse.count, 0));
            if (sparseCount > accessor.count)
                return gltfItem("accessor", i) + " has " + std::to_string(accessor.sparse.count) +
                       " sparse entries, more than its " + std::to_string(accessor.count) + " elements";
            if (!gltfSparseFits(m, accessor.sparse.indices.bufferView, accessor.sparse.indices.byteOffset, sparseCount,
                                gltfComponentSize(accessor.sparse.indices.componentType)))
                return gltfItem("accessor", i) + " has sparse indices past the end of their buffer view";
            if (!gltfSparseFits(m, accessor.sparse.values.bufferView, accessor.sparse.values.byteOffset, sparseCount,
                                size))
                return gltfItem("accessor", i) + " has sparse values past the end of their buffer view";
        }
        if (accessor.bufferView == -1)
            continue;
        if (!gltfInRange(accessor.bufferView, m.bufferViews.size()))
            return gltfItem("accessor", i) + " names buffer view " + std::to_string(accessor.bufferView);
        const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
        const std::uint64_t stride = view.byteStride ? view.byteStride : static_cast<std::uint64_t>(size);
        if (stride < static_cast<std::uint64_t>(size))
            return gltfItem("accessor", i) + " has a stride below its element size";
        if (accessor.count == 0)
            continue;
        // 64-bit: a count of 2^31 on a small view must not wrap round.
        const std::uint64_t count = accessor.count;
        if (count > (std::uint64_t{1} << 40) ||
            std::uint64_t{accessor.byteOffset} + (count - 1) * stride + static_cast<std::uint64_t>(size) >
                view.byteLength)
            return gltfItem("accessor", i) + " lies past the end of its buffer view";
    }
    for (std::size_t i = 0; i < m.images.size(); ++i)
        if (!gltfInRangeOrNone(m.images[i].bufferView, m.bufferViews.size()))
            return gltfItem("image", i) + " names buffer view " + std::to_string(m.images[i].bufferView);
    for (std::size_t i = 0; i < m.textures.size(); ++i) {
        if (!gltfInRangeOrNone(m.textures[i].source, m.images.size()))
            return gltfItem("texture", i) + " names image " + std::to_string(m.textures[i].source);
        if (!gltfInRangeOrNone(m.textures[i].sampler, m.samplers.size()))
            return gltfItem("texture", i) + " names sampler " + std::to_string(m.textures[i].sampler);
    }
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const tinygltf::Material& material = m.materials[i];
        for (const int texture : {material.pbrMetallicRoughness.baseColorTexture.index,
                                  material.pbrMetallicRoughness.metallicRoughnessTexture.index,
                                  material.normalTexture.index, material.occlusionTexture.index,
                                  material.emissiveTexture.index})
            if (!gltfInRangeOrNone(texture, m.textures.size()))
                return gltfItem("material", i) + " names texture " + std::to_string(texture);
    }
    for (std::size_t i = 0; i < m.meshes.size(); ++i)
        for (const tinygltf::Primitive& primitive : m.meshes[i].primitives) {
            for (const auto& [attribute, accessor] : primitive.attributes)
                if (!gltfInRange(accessor, m.accessors.size()))
                    return gltfItem("mesh", i) + " attribute " + attribute + " names accessor " +
                           std::to_string(accessor);
            if (!gltfInRangeOrNone(primitive.indices, m.accessors.size()))
                return gltfItem("mesh", i) + " names index accessor " + std::to_string(primitive.indices);
            if (primitive.indices != -1) {
                const tinygltf::Accessor& indices = m.accessors[static_cast<std::size_t>(primitive.indices)];
                const int type = indices.componentType;
                if (indices.type != TINYGLTF_TYPE_SCALAR || (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                                             type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                                             type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
                    return gltfItem("mesh", i) + " has indices that are not unsigned integers (accessor " +
                           std::to_string(primitive.indices) + ")";
            }
            if (primitive.mode < TINYGLTF_MODE_POINTS || primitive.mode > TINYGLTF_MODE_TRIANGLE_FAN)
                return gltfItem("mesh", i) + " has primitive mode " + std::to_string(primitive.mode) +
                       "; modes are 0 to 6";
            if (!gltfInRangeOrNone(primitive.material, m.materials.size()))
                return gltfItem("mesh", i) + " names material " + std::to_string(primitive.material);
        }
    for (std::size_t i = 0; i < m.skins.size(); ++i) {
        const tinygltf::Skin& skin = m.skins[i];
        for (const int joint : skin.joints)
            if (!gltfInRange(joint, m.nodes.size()))
                return gltfItem("skin", i) + " names joint node " + std::to_string(joint);
        if (!gltfInRangeOrNone(skin.skeleton, m.nodes.size()))
            return gltfItem("skin", i) + " names skeleton node " + std::to_string(skin.skeleton);
        if (skin.inverseBindMatrices == -1)
            continue;
        if (!gltfInRange(skin.inverseBindMatrices, m.accessors.size()))
            return gltfItem("skin", i) + " names accessor " + std::to_string(skin.inverseBindMatrices);
        const tinygltf::Accessor& accessor = m.accessors[static_cast<std::size_t>(skin.inverseBindMatrices)];
        if (accessor.type != TINYGLTF_TYPE_MAT4 || accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
            return gltfItem("skin", i) + " has inverse bind matrices that are not 4x4 floats";
        if (accessor.count < skin.joints.size())
            return gltfItem("skin", i) + " has fewer inverse bind matrices than joints";
    }
    parents.assign(m.nodes.size(), -1);
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const tinygltf::Node& node = m.nodes[i];
        if (!gltfInRangeOrNone(node.mesh, m.meshes.size()))
            return gltfItem("node", i) + " names mesh " + std::to_string(node.mesh);
        if (!gltfInRangeOrNone(node.skin, m.skins.size()))
            return gltfItem("node", i) + " names skin " + std::to_string(node.skin);
        for (const int child : node.children) {
            if (!gltfInRange(child, m.nodes.size()))
                return gltfItem("node", i) + " names child " + std::to_string(child);
            int& parent = parents[static_cast<std::size_t>(child)];
            if (parent != -1)
                return gltfItem("node", static_cast<std::size_t>(child)) + " has two parents";
            parent = static_cast<int>(i);
        }
    }
    // With one parent each, a walk up from a node meets a cycle when it comes back to a node this
    // same walk marked. A node an earlier walk marked is known to end at a root, so each node is
    // walked once and a long chain costs its length, not its length squared.
    std::vector<std::size_t> walkOf(m.nodes.size(), 0);
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const std::size_t walk = i + 1;
        for (int at = static_cast<int>(i); at != -1; at = parents[static_cast<std::size_t>(at)]) {
            std::size_t& mark = walkOf[static_cast<std::size_t>(at)];
            if (mark == walk)
                return gltfItem("node", static_cast<std::size_t>(at)) + " is its own ancestor";
            if (mark != 0)
                break;
            mark = walk;
        }
    }
    for (std::size_t i = 0; i < m.scenes.size(); ++i)
        for (const int node : m.scenes[i].nodes)
            if (!gltfInRange(node, m.nodes.size()))
                return gltfItem("scene", i) + " names node " + std::to_string(node);
    if (m.defaultScene != -1 && !gltfInRange(m.defaultScene, m.scenes.size()))
        return "the default scene " + std::to_string(m.defaultScene) + " does not exist";
    return {};
}

// Element k of a checked accessor, or nullptr for an accessor without a buffer view (all zeros).
const std::uint8_t* gltfElementData(const tinygltf::Model& m, const tinygltf::Accessor& accessor, std::size_t k)
{
    if (accessor.bufferView == -1)
        return nullptr;
    const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    const std::size_t size =
        static_cast<std::size_t>(gltfComponentSize(accessor.componentType) * gltfComponentCount(accessor.type));
    const std::size_t stride = view.byteStride ? view.byteStride : size;
    return m.buffers[static_cast<std::size_t>(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset +
           k * stride;
}

double gltfReadComponent(const std::uint8_t* at, int type, bool normalized)
{
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        std::int8_t v;
        std::memcpy(&v, at, 1);
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? at[0] / 255.0 : at[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        std::int16_t v;
        std::memcpy(&v, at, 2);
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float v;
        std::memcpy(&v, at, 4);
        return v;
    }
    default: return 0.0;
    }
}

// Reads a checked accessor of `components` components per element into T (glm vector).
template <typename T, int N>
std::vector<T> gltfReadVectors(const tinygltf::Model& m, const tinygltf::Accessor& accessor)
{
    std::vector<T> out(accessor.count, T(0));
    const int size = gltfComponentSize(accessor.componentType);
    for (std::size_t k = 0; k < accessor.count; ++k) {
        const std::uint8_t* at = gltfElementData(m, accessor, k);
        if (!at)
            continue;
        for (int c = 0; c < N; ++c)
            out[k][c] = static_cast<typename T::value_type>(
                gltfReadComponent(at + c * size, accessor.componentType, accessor.normalized));
    }
    return out;
}

bool isFloatOrNormalized(const tinygltf::Accessor& accessor)
{
    return accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
           (accessor.normalized && (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                    accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT));
}

bool isUnsignedByteOrShort(const tinygltf::Accessor& accessor)
{
    return !accessor.normalized && (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                    accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
}

SamplerWrapping gltfWrapping(int value)
{
    switch (value) {
    case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE: return SamplerWrapping::ClampToEdge;
    case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT: return SamplerWrapping::MirroredRepeat;
    default: return SamplerWrapping::Repeat;
    }
}

}  // namespace

GltfImporter::GltfImporter() = default;
GltfImporter::~GltfImporter() = default;

bool GltfImporter::openData(std::span<const std::uint8_t> bytes, const std::string& name)
{
    _state.reset();
    auto state = std::make_unique<State>();
    state->name = name;
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        Console::Error() << "GltfImporter:" << name << "is too large";
        return false;
    }
    if (JsonNesting::DeeperThan(gltfJsonChunk(bytes), kMaxJsonDepth)) {
        Console::Error() << "GltfImporter:" << name << "nests its JSON deeper than" << kMaxJsonDepth << "levels";
        return false;
    }
    tinygltf::TinyGLTF loader;
    tinygltf::FsCallbacks fs{&anyFileExists, &keepPath, &noFileRead, &noFileWrite, nullptr};
    loader.SetFsCallbacks(fs);
    loader.SetImageLoader(&deferImage, nullptr);
    std::string error;
    std::string warning;
    bool loaded = false;
    try {
        loaded = loader.LoadBinaryFromMemory(&state->model, &error, &warning, bytes.data(),
                                             static_cast<unsigned int>(bytes.size()));
    } catch (const std::exception& e) {
        error += e.what();
        loaded = false;
    } catch (...) {
        error += "unknown failure";
        loaded = false;
    }
    gltfPrintLines(warning, Console::Channel::warning);
    if (!loaded) {
        gltfPrintLines(error, Console::Channel::error);
        Console::Error() << "GltfImporter:" << name << "cannot be read";
        return false;
    }
    gltfPrintLines(error, Console::Channel::warning);
    const tinygltf::Model& m = state->model;
    for (const tinygltf::Buffer& buffer : m.buffers)
        if (!buffer.uri.empty() && buffer.uri.rfind("data:", 0) != 0) {
            Console::Error() << "GltfImporter:" << name << "refers to an external buffer" << buffer.uri;
            return false;
        }
    std::string bad = gltfFindNegativeNumber(gltfJsonChunk(bytes));
    if (bad.empty())
        bad = gltfFindBadItem(m, state->parents);
    if (!bad.empty()) {
        Console::Error() << "GltfImporter:" << name << "is damaged:" << bad;
        return false;
    }
    for (std::size_t i = 0; i < m.meshes.size(); ++i) {
        state->firstPrimitive.push_back(static_cast<unsigned>(state->primitives.size()));
        for (std::size_t p = 0; p < m.meshes[i].primitives.size(); ++p)
            state->primitives.emplace_back(static_cast<unsigned>(i), static_cast<unsigned>(p));
    }
    _state = std::move(state);
    return true;
}

bool GltfImporter::isOpened() const { return _state != nullptr; }

unsigned GltfImporter::textureCount() const
{
    return _state ? static_cast<unsigned>(_state->model.textures.size()) : 0;
}

std::optional<GltfImporter::TextureInfo> GltfImporter::texture(unsigned id) const
{
    if (id >= textureCount())
        return std::nullopt;
    const tinygltf::Texture& texture = _state->model.textures[id];
    if (texture.source < 0)
        return std::nullopt;
    TextureInfo info;
    info.image = static_cast<unsigned>(texture.source);
    if (texture.sampler >= 0) {
        const tinygltf::Sampler& sampler = _state->model.samplers[static_cast<std::size_t>(texture.sampler)];
        if (sampler.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST)
            info.magnification = SamplerFilter::Nearest;
        switch (sampler.minFilter) {
        case TINYGLTF_TEXTURE_FILTER_NEAREST:
            info.minification = SamplerFilter::Nearest;
            info.mipmap = SamplerMipmap::Base;
            break;
        case TINYGLTF_TEXTURE_FILTER_LINEAR: info.mipmap = SamplerMipmap::Base; break;
        case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST:
            info.minification = SamplerFilter::Nearest;
            info.mipmap = SamplerMipmap::Nearest;
            break;
        case TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST: info.mipmap = SamplerMipmap::Nearest; break;
        case TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR: info.minification = SamplerFilter::Nearest; break;
        default: break;
        }
        info.wrapS = gltfWrapping(sampler.wrapS);
        info.wrapT = gltfWrapping(sampler.wrapT);
    }
    return info;
}

std::optional<Image::Image2D> GltfImporter::image2D(unsigned id) const
{
    if (!_state || id >= _state->model.images.size())
        return std::nullopt;
    const tinygltf::Model& m = _state->model;
    const tinygltf::Image& image = m.images[id];
    if (image.bufferView < 0)
        return std::nullopt;
    const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(image.bufferView)];
    const std::span<const std::uint8_t> bytes(
        m.buffers[static_cast<std::size_t>(view.buffer)].data.data() + view.byteOffset, view.byteLength);
    Image::Decoded decoded = Image::decode(bytes, _state->name + " image " + std::to_string(id), 0);
    if (!decoded.image)
        Console::Error() << decoded.error;
    return std::move(decoded.image);
}

unsigned GltfImporter::materialCount() const
{
    return _state ? static_cast<unsigned>(_state->model.materials.size()) : 0;
}

std::optional<GltfImporter::PhongMaterial> GltfImporter::material(unsigned id) const
{
    if (id >= materialCount())
        return std::nullopt;
    const tinygltf::Material& material = _state->model.materials[id];
    const tinygltf::TextureInfo& base = material.pbrMetallicRoughness.baseColorTexture;
    struct Used {
        int index;
        int texCoord;
        const tinygltf::ExtensionMap* extensions;
    };
    const Used used[] = {
        {base.index, base.texCoord, &base.extensions},
        {material.pbrMetallicRoughness.metallicRoughnessTexture.index,
         material.pbrMetallicRoughness.metallicRoughnessTexture.texCoord,
         &material.pbrMetallicRoughness.metallicRoughnessTexture.extensions},
        {material.normalTexture.index, material.normalTexture.texCoord, &material.normalTexture.extensions},
        {material.occlusionTexture.index, material.occlusionTexture.texCoord, &material.occlusionTexture.extensions},
        {material.emissiveTexture.index, material.emissiveTexture.texCoord, &material.emissiveTexture.extensions},
    };
    const tinygltf::Value* transform = nullptr;
    bool first = true;
    for (const Used& texture : used) {
        if (texture.index < 0)
            continue;
        if (texture.texCoord != 0)
            return std::nullopt;
        const auto found = texture.extensions->find("KHR_texture_transform");
        const tinygltf::Value* mine = found == texture.extensions->end() ? nullptr : &found->second;
        if (!first && ((mine == nullptr) != (transform == nullptr) || (mine && !(*mine == *transform))))
            return std::nullopt;
        transform = mine;
        first = false;
    }
    PhongMaterial phong;
    const std::vector<double>& factor = material.pbrMetallicRoughness.baseColorFactor;
    for (std::size_t c = 0; c < 4 && c < factor.size(); ++c)
        phong.diffuseColor[static_cast<int>(c)] = static_cast<float>(factor[c]);
    if (base.index >= 0)
        phong.diffuseTexture = static_cast<unsigned>(base.index);
    phong.doubleSided = material.doubleSided;
    return phong;
}

std::string GltfImporter::materialName(unsigned id) const
{
    return id < materialCount() ? _state->model.materials[id].name : std::string();
}

unsigned GltfImporter::meshCount() const
{
    return _state ? static_cast<unsigned>(_state->primitives.size()) : 0;
}

std::string GltfImporter::meshName(unsigned id) const
{
    return id < meshCount() ? _state->model.meshes[_state->primitives[id].first].name : std::string();
}

std::optional<GltfImporter::ImportedMesh> GltfImporter::mesh(unsigned id) const
{
    if (id >= meshCount())
        return std::nullopt;
    const tinygltf::Model& m = _state->model;
    const auto [mesh_index, primitive_index] = _state->primitives[id];
    const tinygltf::Primitive& primitive = m.meshes[mesh_index].primitives[primitive_index];
    ImportedMesh out;
    MeshData& data = out.data;
    switch (primitive.mode) {
    case TINYGLTF_MODE_TRIANGLES: data.primitive = MeshPrimitive::Triangles; break;
    case TINYGLTF_MODE_TRIANGLE_STRIP: data.primitive = MeshPrimitive::TriangleStrip; break;
    case TINYGLTF_MODE_TRIANGLE_FAN: data.primitive = MeshPrimitive::TriangleFan; break;
    case TINYGLTF_MODE_LINE: data.primitive = MeshPrimitive::Lines; break;
    default: return std::nullopt;
    }
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end())
        return std::nullopt;
    const tinygltf::Accessor& positions = m.accessors[static_cast<std::size_t>(position->second)];
    const std::size_t vertex_count = positions.count;
    for (const auto& [name, index] : primitive.attributes) {
        const tinygltf::Accessor& accessor = m.accessors[static_cast<std::size_t>(index)];
        const bool known = name == "POSITION" || name == "NORMAL" || name == "TEXCOORD_0" || name == "JOINTS_0" ||
                           name == "WEIGHTS_0" || name == "JOINTS_1" || name == "WEIGHTS_1";
        if (!known) {
            out.customAttributes.push_back(name);
            continue;
        }
        if (accessor.sparse.isSparse || accessor.count != vertex_count)
            return std::nullopt;
        if (name == "POSITION" || name == "NORMAL") {
            if (accessor.type != TINYGLTF_TYPE_VEC3 || accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
                return std::nullopt;
            (name == "POSITION" ? data.positions : data.normals) = gltfReadVectors<glm::vec3, 3>(m, accessor);
        } else if (name == "TEXCOORD_0") {
            if (accessor.type != TINYGLTF_TYPE_VEC2 || !isFloatOrNormalized(accessor))
                return std::nullopt;
            data.textureCoordinates = gltfReadVectors<glm::vec2, 2>(m, accessor);
            // Pictures are stored bottom row first.
            for (glm::vec2& uv : data.textureCoordinates)
                uv.y = 1.0f - uv.y;
        } else if (name == "JOINTS_0" || name == "JOINTS_1") {
            if (accessor.type != TINYGLTF_TYPE_VEC4 || !isUnsignedByteOrShort(accessor))
                return std::nullopt;
            (name == "JOINTS_0" ? data.jointIds : data.secondaryJointIds) = gltfReadVectors<glm::uvec4, 4>(m, accessor);
        } else {
            if (accessor.type != TINYGLTF_TYPE_VEC4 || !isFloatOrNormalized(accessor))
                return std::nullopt;
            (name == "WEIGHTS_0" ? data.weights : data.secondaryWeights) = gltfReadVectors<glm::vec4, 4>(m, accessor);
        }
    }
    // A joint group needs its weights and the other way round.
    if (data.jointIds.empty() != data.weights.empty() || data.secondaryJointIds.empty() != data.secondaryWeights.empty())
        return std::nullopt;
    if (primitive.indices >= 0) {
        const tinygltf::Accessor& accessor = m.accessors[static_cast<std::size_t>(primitive.indices)];
        if (accessor.sparse.isSparse || accessor.type != TINYGLTF_TYPE_SCALAR || accessor.normalized)
            return std::nullopt;
        switch (accessor.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: data.indexType = MeshIndexType::UnsignedShort; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: data.indexType = MeshIndexType::UnsignedInt; break;
        default: return std::nullopt;
        }
        data.indices.resize(accessor.count);
        for (std::size_t k = 0; k < accessor.count; ++k)
            if (const std::uint8_t* at = gltfElementData(m, accessor, k))
                data.indices[k] = static_cast<std::uint32_t>(gltfReadComponent(at, accessor.componentType, false));
        // An index buffer with no indices draws nothing; it stays indexed.
        if (data.indices.empty())
            return std::nullopt;
    }
    return out;
}

unsigned GltfImporter::skin3DCount() const
{
    return _state ? static_cast<unsigned>(_state->model.skins.size()) : 0;
}

std::optional<GltfImporter::Skin> GltfImporter::skin3D(unsigned id) const
{
    if (id >= skin3DCount())
        return std::nullopt;
    const tinygltf::Model& m = _state->model;
    const tinygltf::Skin& skin = m.skins[id];
    Skin out;
    for (const int joint : skin.joints)
        out.joints.push_back(static_cast<unsigned>(joint));
    out.inverseBindMatrices.assign(out.joints.size(), glm::mat4(1.0f));
    if (skin.inverseBindMatrices >= 0) {
        const tinygltf::Accessor& accessor = m.accessors[static_cast<std::size_t>(skin.inverseBindMatrices)];
        if (accessor.sparse.isSparse)
            return std::nullopt;
        for (std::size_t k = 0; k < out.joints.size(); ++k)
            if (const std::uint8_t* at = gltfElementData(m, accessor, k)) {
                float values[16];
                std::memcpy(values, at, sizeof values);
                out.inverseBindMatrices[k] = glm::make_mat4(values);
            }
    }
    return out;
}

std::string GltfImporter::skin3DName(unsigned id) const
{
    return id < skin3DCount() ? _state->model.skins[id].name : std::string();
}

int GltfImporter::defaultScene() const
{
    if (!_state || _state->model.scenes.empty())
        return -1;
    return _state->model.defaultScene >= 0 ? _state->model.defaultScene : 0;
}

std::optional<GltfImporter::Scene> GltfImporter::scene(unsigned id) const
{
    if (!_state || id >= _state->model.scenes.size())
        return std::nullopt;
    const tinygltf::Model& m = _state->model;
    Scene out;
    out.objectCount = static_cast<unsigned>(m.nodes.size());
    // Breadth first from the scene's roots, so parents come first; a node seen once is not again.
    std::vector<bool> seen(m.nodes.size(), false);
    std::vector<bool> root_of_scene(m.nodes.size(), false);
    std::vector<int> queue;
    for (const int root : m.scenes[id].nodes)
        if (!seen[static_cast<std::size_t>(root)]) {
            root_of_scene[static_cast<std::size_t>(root)] = true;
            seen[static_cast<std::size_t>(root)] = true;
            queue.push_back(root);
        }
    for (std::size_t at = 0; at < queue.size(); ++at) {
        const std::size_t index = static_cast<std::size_t>(queue[at]);
        const tinygltf::Node& node = m.nodes[index];
        SceneObject object;
        object.object = static_cast<unsigned>(index);
        // A root is top-level even when some node lists it as a child; any other node was reached
        // through its one parent.
        object.parent = root_of_scene[index] ? -1 : _state->parents[index];
        if (node.matrix.size() == 16) {
            float values[16];
            for (int k = 0; k < 16; ++k)
                values[k] = static_cast<float>(node.matrix[static_cast<std::size_t>(k)]);
            object.transformation = glm::make_mat4(values);
        } else {
            object.hasTrs = true;
            if (node.translation.size() == 3)
                object.translation = {node.translation[0], node.translation[1], node.translation[2]};
            if (node.rotation.size() == 4)
                object.rotation = glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                            static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
            if (node.scale.size() == 3)
                object.scaling = {node.scale[0], node.scale[1], node.scale[2]};
        }
        if (node.mesh >= 0) {
            const std::size_t mesh = static_cast<std::size_t>(node.mesh);
            for (std::size_t p = 0; p < m.meshes[mesh].primitives.size(); ++p)
                object.meshes.push_back({static_cast<unsigned>(_state->firstPrimitive[mesh] + p),
                                         m.meshes[mesh].primitives[p].material});
        }
        object.skin = node.skin;
        out.objects.push_back(std::move(object));
        for (const int child : node.children)
            if (!seen[static_cast<std::size_t>(child)]) {
                seen[static_cast<std::size_t>(child)] = true;
                queue.push_back(child);
            }
    }
    return out;
}

std::string GltfImporter::sceneName(unsigned id) const
{
    return _state && id < _state->model.scenes.size() ? _state->model.scenes[id].name : std::string();
}

unsigned GltfImporter::animationCount() const
{
    return _state ? static_cast<unsigned>(_state->model.animations.size()) : 0;
}

}  // namespace zav::Gfx
