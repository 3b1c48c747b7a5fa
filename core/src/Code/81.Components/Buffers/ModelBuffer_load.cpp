// Loading a model file: textures, materials, meshes, skins and the default scene's nodes with
// their drawables.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include <GLES3/gl3.h>
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/81.Components/Buffers/ModelBuffer.h"
#include "Code/81.Components/Buffers/ModelDrawables.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"
#include "Platform/Console.h"
#include "Platform/Gfx/Context.h"
#include "Platform/Gfx/MeshTools.h"

namespace zav {

namespace {

// The triangles of a mesh as an index list, for readers outside drawing.
std::vector<std::uint32_t> meshTriangleList(const Gfx::MeshData& data)
{
    // Points and lines have no triangles to list. The loader passes strips and fans through
    // generateIndices before it asks for this list.
    if (data.primitive != Gfx::MeshPrimitive::Triangles)
        return {};
    if (data.isIndexed())
        return data.indices;
    // Without indices each three positions in a row form a triangle, and a leftover one or two are
    // dropped: 8 positions give 8 - 2 = 6 indices, 0 to 5.
    std::vector<std::uint32_t> out(data.positions.size() - data.positions.size() % 3);
    std::iota(out.begin(), out.end(), 0u);
    return out;
}

// Called for strips and fans only, so whatever is not a strip reads as a fan.
const char* meshPrimitiveName(Gfx::MeshPrimitive primitive)
{
    return primitive == Gfx::MeshPrimitive::TriangleStrip ? "MeshPrimitive::TriangleStrip"
                                                           : "MeshPrimitive::TriangleFan";
}

}  // namespace

unsigned CModelBuffer::jointLimit()
{
    GLint vectors = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    // Four vectors per joint matrix; the program's other vertex uniforms keep a few.
    constexpr GLint reserved = 32;
    // 256 vectors give (256 - 32) / 4 = 56 joints. At 32 vectors or fewer, or when the query
    // writes nothing, the limit is 0 and a skin with any joint is turned down.
    return vectors > reserved ? static_cast<unsigned>((vectors - reserved) / 4) : 0u;
}

std::wstring CModelBuffer::FormatRefusal(const std::wstring& path)
{
    // The extension is what follows the last dot of the whole path, compared with case: "a.b.glb"
    // is accepted, "a.GLB" is refused, and so is a path without a dot.
    const std::size_t dot = path.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : path.substr(dot + 1);
    if (extension == L"glb")
        return {};
    if (extension == L"gltf")
        return fmt::format(L"{} is a .gltf model; models are read from binary glTF files (.glb) only: export it "
                           L"as .glb",
                           path);
    return fmt::format(L"{} is no binary glTF file (.glb), the one model format read", path);
}

// Runs in a fixed order: stream, format check, parsing, context check, then programs, textures,
// materials, meshes and the scene. A failure up to the context check leaves programs, textures and
// meshes untouched; a later one leaves the buffer partly filled, and CreateFromFile then discards
// it.
bool CModelBuffer::loadModelFromFile(const NFilepath& path)
{
    // load_scene raises this count from 0 when it accepts a skin with joints, so a non-zero value
    // means that a skinned model is already in this buffer.
    if (_maxJointCount != 0) {
        CHECK_FAILED("(_maxJointCount == 0)", fmt::format("_maxJointCount: {}", _maxJointCount));
        return false;
    }
    // The cameras hang beside the root and not under it, so a transformation set on the root moves
    // the model's nodes but not the cameras. A second attempt after an early failure reuses all
    // three.
    if (!_root) {
        _root = &_scene.addChild();
        _camera = &_scene.addChild().addFeature<Gfx::SceneGraph::Camera>();
        _jointCamera = &_scene.addChild().addFeature<Gfx::SceneGraph::Camera>();
    }
    std::shared_ptr<NStream> stream;
    // Without a stream manager the stream stays null and is reported below like a file that was
    // not found.
    if (CStreamLoadMgr::Exists())
        stream = CStreamLoadMgr::GetInstance().get_stream_createIfNone(path, StreamLifetime::temporary,
                                                                       CStreamLoadMgr::GetPath::data_dir);
    if (!stream) {
        ZAV_LOG_ERROR(L"[CModelBuffer::getNewResource] loadFromStream FAILED. filepath:{}{}", path.GetFilepathFromTop(),
                      CStreamLoadMgr::Exists()
                          ? CStreamLoadMgr::GetInstance().FailureNote(path, CStreamLoadMgr::GetPath::data_dir)
                          : std::wstring());
        return false;
    }
    const std::wstring& stream_path = stream->GetFilepath().GetFilepathFromTop();
    // Tested before the bytes are parsed, so the log names the unsupported format instead of a
    // parse error.
    if (const std::wstring refused = FormatRefusal(stream_path); !refused.empty()) {
        ZAV_LOG_ERROR(L"{}", refused);
        return false;
    }
    Gfx::GltfImporter importer;
    const std::string& bytes = stream->GetData();
    // The importer gets a view of the stream's bytes; the local stream pointer holds on to them
    // until the function ends.
    if (!importer.openData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                           NHelper::ws2s(stream_path)))
        return false;
    // The Phong programs need a context: a file is only made into a model where one is current.
    if (!Gfx::Context::hasCurrent()) {
        ZAV_LOG_ERROR(L"CModelBuffer: no GL context to load {}", stream_path);
        return false;
    }
    // Set only after parsing succeeded and a context was found, so an earlier failure does not
    // change what getFilepath answers.
    _stream = stream;
    makePrograms();

    _textures.clear();
    // One slot per texture of the file. A texture that cannot be loaded leaves its slot empty
    // instead of being removed, so the texture indices in the materials still match.
    _textures.resize(importer.textureCount());
    for (unsigned i = 0; i < importer.textureCount(); ++i) {
        const std::optional<Gfx::GltfImporter::TextureInfo> info = importer.texture(i);
        if (!info) {
            Console::Warning() << "Cannot load texture properties, skipping";
            continue;
        }
        const std::optional<Image::Image2D> image = importer.image2D(info->image);
        // Only the two formats that the storage choice below can tell apart are let through.
        if (!image || (image->format() != Image::PixelFormat::RGB8 && image->format() != Image::PixelFormat::RGBA8)) {
            Console::Warning() << "Cannot load texture image, skipping";
            continue;
        }
        const glm::ivec2 size = image->size();
        // The number of levels down to 1 x 1, from the longer side: 256 x 64 gives 8 + 1 = 9, and
        // 300 x 200 also gives 9, as log2 of 300 is rounded down to 8.
        const int levels = static_cast<int>(std::floor(std::log2(std::max(size.x, size.y)))) + 1;
        Gfx::Texture2D& texture = _textures[i].emplace();
        // The order matters: storage has to exist before level 0 can be filled, and level 0 has to
        // be filled before the smaller levels are generated from it.
        texture.setMagnificationFilter(info->magnification)
            .setMinificationFilter(info->minification, info->mipmap)
            .setWrapping(info->wrapS, info->wrapT)
            .setStorage(levels,
                        image->format() == Image::PixelFormat::RGB8 ? Gfx::TextureFormat::RGB8
                                                                     : Gfx::TextureFormat::RGBA8,
                        size)
            .setSubImage(0, {0, 0}, image->view())
            .generateMipmap();
    }

    Console::Debug() << "Loading" << importer.materialCount() << "materials";
    std::vector<std::optional<Gfx::GltfImporter::PhongMaterial>> materials(importer.materialCount());
    for (unsigned j = 0; j < importer.materialCount(); ++j) {
        // A material that fails to load stays empty at its index, and load_scene draws its meshes
        // in plain white.
        materials[j] = importer.material(j);
        if (!materials[j])
            Console::Warning() << "Cannot load material" << j << importer.materialName(j);
    }

    _meshes.clear();
    _meshes.resize(importer.meshCount());
    for (unsigned j = 0; j < importer.meshCount(); ++j) {
        std::optional<Gfx::GltfImporter::ImportedMesh> imported = importer.mesh(j);
        // The slot keeps its null mesh, so mesh indices still match and load_scene can skip it.
        if (!imported) {
            Console::Warning() << "Cannot load the mesh, skipping";
            continue;
        }
        std::string name = importer.meshName(j);
        if (name.empty())
            name = fmt::format("#{}", j);
        Gfx::MeshData& data = imported->data;
        Gfx::MeshTools::CompileFlag flag = Gfx::MeshTools::CompileFlag::None;
        const bool triangles = data.primitive == Gfx::MeshPrimitive::Triangles ||
                               data.primitive == Gfx::MeshPrimitive::TriangleStrip ||
                               data.primitive == Gfx::MeshPrimitive::TriangleFan;
        // Lighting needs normals, so triangle meshes without them get generated ones. Points,
        // lines and meshes that bring their own normals keep the flag at None.
        if (triangles && data.normals.empty() && !data.positions.empty()) {
            // Taken before generateIndices below adds indices: a strip without indices of its own
            // still counts as not indexed and gets flat normals. Smooth normals need the file's
            // index buffer, which shows what triangles share a vertex.
            const bool indexed = data.isIndexed();
            flag = indexed ? Gfx::MeshTools::CompileFlag::GenerateSmoothNormals
                           : Gfx::MeshTools::CompileFlag::GenerateFlatNormals;
            if (data.primitive == Gfx::MeshPrimitive::Triangles) {
                if (indexed)
                    Console::Debug() << "Mesh" << name
                                     << "doesn't have normals, generating smooth ones using information from the "
                                        "index buffer";
                else
                    Console::Debug() << "Mesh" << name << "doesn't have normals, generating flat ones";
            } else {
                if (indexed)
                    Console::Debug() << "Mesh" << name
                                     << "doesn't have normals, generating smooth ones using information from the "
                                        "index buffer for a"
                                     << meshPrimitiveName(data.primitive);
                else
                    Console::Debug() << "Mesh" << name << "doesn't have normals, generating flat ones for a"
                                     << meshPrimitiveName(data.primitive);
            }
        }
        // Has to follow the choice of normals above and precede meshTriangleList below, which
        // returns an empty list for a strip or fan.
        if (data.primitive == Gfx::MeshPrimitive::TriangleStrip || data.primitive == Gfx::MeshPrimitive::TriangleFan)
            data = Gfx::MeshTools::generateIndices(data);
        for (const std::string& attribute : imported->customAttributes)
            Console::Warning() << "Mesh" << name << "has a custom mesh attribute" << attribute + ", ignoring";
        MeshInfo& info = _meshes[j];
        // Joint ids come in sets of four per vertex. The skinned programs are made with room for 4
        // + 4, and these two counts say how much of that a mesh uses: 4 and 0 for one set, 4 and 4
        // for two.
        info.perVertexJointCount = data.jointIds.empty() ? 0 : 4;
        info.secondaryPerVertexJointCount = data.secondaryJointIds.empty() ? 0 : 4;
        info.mesh = std::make_unique<Gfx::Mesh>(Gfx::MeshTools::compile(data, flag));
        info.positions = data.positions;
        info.triangles = meshTriangleList(data);
    }

    // Comes after textures and meshes are in place, because the drawables are given references to
    // them.
    if (!load_scene(importer, materials))
        return false;
    if (importer.animationCount() > 0)
        Console::Debug() << "Importing the first animation out of" << importer.animationCount();
    ZAV_LOG(L"model load complete: {}", path.GetFilepathFromTop());
    return true;
}

// Works in passes that build on each other: skins and their programs, then the nodes, then a
// drawable for each mesh assignment, and last the joints. The nodes need the skins for their
// matrix slices, and the joints need the complete set of nodes.
bool CModelBuffer::load_scene(const Gfx::GltfImporter& importer,
                              const std::vector<std::optional<Gfx::GltfImporter::PhongMaterial>>& materials)
{
    if (_maxJointCount != 0) {
        CHECK_FAILED("(_maxJointCount == 0)", fmt::format("_maxJointCount: {}", _maxJointCount));
        return false;
    }
    // first is the place of the skin's first matrix in _jointMatrices, which holds the matrices of
    // the accepted skins end to end.
    struct SkinEntry {
        unsigned first = 0;
        Gfx::GltfImporter::Skin skin;
    };
    std::vector<std::optional<SkinEntry>> skins(importer.skin3DCount());
    const unsigned limit = jointLimit();
    unsigned total = 0;
    for (unsigned i = 0; i < importer.skin3DCount(); ++i) {
        std::optional<Gfx::GltfImporter::Skin> skin = importer.skin3D(i);
        // A skin the skinned program cannot hold would make it fail to compile.
        if (!skin || skin->joints.size() > limit) {
            // The slot stays empty so that later skins keep their index. Nodes that name this skin
            // get an empty slice, and their parts count as unskinned.
            Console::Warning() << "Cannot load 3D skin" << i << importer.skin3DName(i);
            continue;
        }
        // Read before the skin is moved into its entry, which would leave the joint list here
        // unusable.
        const unsigned count = static_cast<unsigned>(skin->joints.size());
        // total is still the sum of the earlier skins here and grows afterwards: skins of 10 and
        // 20 joints get first 0 and 10, with a total of 30 and a maximum of 20.
        skins[i] = SkinEntry{total, std::move(*skin)};
        total += count;
        _maxJointCount = std::max(_maxJointCount, count);
    }
    Console::Debug() << "Loaded" << importer.skin3DCount() << "skins with" << total
                     << "joints in total and at most" << _maxJointCount << "joints per skin";
    // Sized once for all skins before any pointer into it is taken. The slices and joint drawables
    // below point at its elements, so a later resize would leave them dangling.
    _jointMatrices.assign(total, glm::mat4(1.0f));
    // The programs are sized for the largest skin, so one set of four serves all skins of the
    // file. The dynamic joint count lets meshes with one or two sets of joint ids share them.
    if (_maxJointCount > 0) {
        using Flag = PhongShader::Flag;
        const PhongShader::Flags dynamic(Flag::DynamicPerVertexJointCount);
        _p_coloredShader_skinned = std::make_shared<PhongShader>(dynamic, 12, _maxJointCount, 4, 4);
        _p_texturedShader_skinned =
            std::make_shared<PhongShader>(dynamic | Flag::DiffuseTexture, 12, _maxJointCount, 4, 4);
        _p_coloredShader_flat_skinned = std::make_shared<PhongShader>(dynamic, 0, _maxJointCount, 4, 4);
        _p_texturedShader_flat_skinned =
            std::make_shared<PhongShader>(dynamic | Flag::AmbientTexture, 0, _maxJointCount, 4, 4);
    }

    const int scene_id = importer.defaultScene();
    if (scene_id == -1)
        return true;
    Console::Debug() << "Adding default scene" << importer.sceneName(static_cast<unsigned>(scene_id));
    const std::optional<Gfx::GltfImporter::Scene> scene = importer.scene(static_cast<unsigned>(scene_id));
    if (!scene) {
        Console::Error() << "Cannot load the scene, aborting";
        return false;
    }
    // Indexed by the file's object number. An object outside this scene keeps a null node, which
    // the joint pass below tests for.
    _objects.assign(scene->objectCount, ObjectInfo{});
    // Parents come before their children.
    for (const Gfx::GltfImporter::SceneObject& object : scene->objects) {
        // A parent of -1 marks a top object, which goes under the root. Any other parent's node is
        // dereferenced at once, so a child listed before its parent would hit a null pointer.
        Gfx::SceneGraph::Object& parent =
            object.parent == -1 ? *_root : *_objects[static_cast<std::size_t>(object.parent)].node;
        Gfx::SceneGraph::Object& node = parent.addChild();
        if (object.hasTrs)
            node.setTranslation(object.translation).setRotation(object.rotation).setScaling(object.scaling);
        else
            node.setTransformation(object.transformation);
        ObjectInfo& info = _objects[object.object];
        info.node = &node;
        // The slice is the skin's own run in the shared list: first 10 with 20 joints covers
        // matrices 10 to 29.
        if (object.skin >= 0)
            if (const std::optional<SkinEntry>& entry = skins[static_cast<std::size_t>(object.skin)]; entry)
                info.skin = SkinSlice{_jointMatrices.data() + entry->first,
                                      static_cast<unsigned>(entry->skin.joints.size())};
    }
    bool any_mesh = false;
    for (const Gfx::GltfImporter::SceneObject& object : scene->objects) {
        const ObjectInfo& info = _objects[object.object];
        for (const Gfx::GltfImporter::MeshAssignment& assignment : object.meshes) {
            // Set before the test for a missing mesh, so a scene whose meshes all failed to load
            // does not fall back to the first mesh below.
            any_mesh = true;
            MeshInfo& mesh = _meshes[assignment.mesh];
            if (!mesh.mesh)
                continue;
            // A null pointer means that no material was assigned, an empty optional that it failed
            // to load. Both end in white, drawn single-sided.
            const std::optional<Gfx::GltfImporter::PhongMaterial>* material =
                assignment.material >= 0 ? &materials[static_cast<std::size_t>(assignment.material)] : nullptr;
            const auto colored = [&](const glm::vec4& colour, bool double_sided) {
                info.node->addFeature<MeshPartDrawable>(_drawables, *this, *mesh.mesh, colour, info.skin,
                                                        mesh.perVertexJointCount, mesh.secondaryPerVertexJointCount,
                                                        double_sided);
            };
            if (!material || !*material) {
                colored(glm::vec4(1.0f), false);
            } else if (const Gfx::GltfImporter::PhongMaterial& phong = **material; phong.diffuseTexture) {
                // If the texture's slot is empty the part turns white, but it keeps the material's
                // double-sidedness.
                std::optional<Gfx::Texture2D>& texture = _textures[*phong.diffuseTexture];
                if (texture)
                    info.node->addFeature<MeshPartDrawable>(_drawables, *this, *mesh.mesh, *texture, info.skin,
                                                            mesh.perVertexJointCount,
                                                            mesh.secondaryPerVertexJointCount, phong.doubleSided);
                else
                    colored(glm::vec4(1.0f), phong.doubleSided);
            } else {
                colored(phong.diffuseColor, phong.doubleSided);
            }
            // Recorded once per drawable added, so GetWorldPrimitives lists the same parts as are
            // drawn; assignments without a mesh were skipped above.
            _parts.push_back({info.node, assignment.mesh, !info.skin.empty()});
        }
    }
    // A scene that assigns no mesh at all shows the file's first mesh, placed directly on the
    // root. No node gives it a skin, so the slice is empty and both joint counts are 0.
    if (!any_mesh && !_meshes.empty() && _meshes[0].mesh) {
        Console::Debug() << "No scene, loading the first mesh";
        MeshInfo& mesh = _meshes[0];
        _root->addFeature<MeshPartDrawable>(_drawables, *this, *mesh.mesh, glm::vec4(1.0f), SkinSlice{}, 0u, 0u,
                                            false);
        _parts.push_back({_root, 0u, false});
    }
    for (std::size_t s = 0; s < skins.size(); ++s) {
        if (!skins[s])
            continue;
        const SkinEntry& entry = *skins[s];
        for (std::size_t k = 0; k < entry.skin.joints.size(); ++k) {
            const unsigned joint = entry.skin.joints[k];
            // A joint may have a number beyond the scene's objects or name one that is not in this
            // scene. It gets no drawable, while the skin's other joints are still connected.
            if (joint >= _objects.size() || !_objects[joint].node) {
                Console::Warning() << "Skin" << s << "references object" << joint
                                   << "which is not part of the hierarchy, animation may be broken";
                continue;
            }
            // Joint k of a skin has its matrix at first + k, so joint 2 of a skin that starts at
            // 10 uses matrix 12. This is the same element that the slices of the skinned nodes
            // cover, which is how a joint's matrix reaches the mesh. The inverse bind matrix takes
            // a vertex from the rest pose into the joint's own space.
            _objects[joint].node->addFeature<JointDrawable>(_jointDrawables, entry.skin.inverseBindMatrices[k],
                                                            _jointMatrices[entry.first + k]);
        }
    }
    return true;
}

}  // namespace zav
