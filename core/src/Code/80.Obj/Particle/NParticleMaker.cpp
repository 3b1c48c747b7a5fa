#include "Code/80.Obj/Particle/NParticleMaker.h"

#include <cmath>
#include <tuple>
#include <utility>

#include "Code/80.Obj/Media/PlayState.h"
#include "Code/80.Obj/Particle/NParticle.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Location.h"
#include "Code/81.Components/Node.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/SpriteAnimation/SpriteAnimation.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ResourceMgrs/ShaderMgr/Shaders/AlphaMask/NShader_AlphaMask.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

// A whole number between the bounds, each cut to an integer first.
float Random(float bound1, float bound2)
{
    return static_cast<float>(NHelper::GetRandomVar(static_cast<int>(bound1), static_cast<int>(bound2)));
}

CoreMath::Vector3f RandomVector(const CoreMath::Vector3f& min, const CoreMath::Vector3f& max)
{
    return {Random(min.x(), max.x()), Random(min.y(), max.y()), Random(min.z(), max.z())};
}

CoreMath::Colour RandomColour(const CoreMath::Colour& min, const CoreMath::Colour& max)
{
    return {Random(min.r, max.r), Random(min.g, max.g), Random(min.b, max.b), Random(min.a, max.a)};
}

// Equal x, y and z keep their proportions with one value; equal x and y share one, z its own.
CoreMath::Vector3f RandomZoom(const CoreMath::Vector3f& min, const CoreMath::Vector3f& max)
{
    if (min.x() == min.y() && min.y() == min.z()) {
        const float all = Random(min.x(), max.x());
        return {all, all, all};
    }
    if (min.x() == min.y()) {
        const float xy = Random(min.x(), max.x());
        return {xy, xy, Random(min.z(), max.z())};
    }
    return RandomVector(min, max);
}

// A value drawn at the start and one for the end. An end range equal to the start's draws nothing
// more: the particle keeps its start value throughout.
template <typename Value, typename Draw>
std::pair<Value, Value> RandomStartAndEnd(const Value& start_min, const Value& start_max, const Value& end_min,
                                          const Value& end_max, Draw draw)
{
    const Value start = draw(start_min, start_max);
    if (end_min == start_min && end_max == start_max)
        return {start, start};
    return {start, draw(end_min, end_max)};
}

}  // namespace

sParticleMaker::sParticleMaker()
{
    AddComponent<CRenderable>();
    AddComponent<CPlayable>(PlayState::playing);
    AddComponent<CTweenCtrl>();
    AddComponent<CTransform>();
    AddComponent<CSpriteAnimationCtrl>();
    AddComponent<CColour>();
    AddComponent<CShaderCtrl>();
}

NParticleMaker::NParticleMaker(const std::wstring& name) : StateObj<sParticleMaker>(NType::particle_maker, name) {}

NParticleMaker::~NParticleMaker() = default;

std::shared_ptr<NParticleMaker> NParticleMaker::Create(const std::wstring& name, const std::wstring& image, int32_t x,
                                                       int32_t y, int32_t layer, int32_t lifetime_min_ms,
                                                       int32_t lifetime_max_ms, int32_t count_max)
{
    if (lifetime_min_ms < 1 || lifetime_max_ms < 1) {
        ZAV_LOG_ERROR(L"lifetime_min_ms <= 0 || lifetime_max_ms <= 0");
        return nullptr;
    }
    auto maker = std::make_shared<NParticleMaker>(name);
    sParticleMaker& record = maker->GetState();
    if (!record.GetComponent<CSpriteAnimationCtrl>().loadTextureFromFile(image))
        return nullptr;
    CTransform& transform = record.GetComponent<CTransform>();
    transform.SetCreateOriginXY(static_cast<float>(x), static_cast<float>(y));
    transform.SetR(static_cast<float>(layer));
    record.filepath_or_anim_name = image;
    record.lifetime_min_ms = static_cast<float>(lifetime_min_ms);
    record.lifetime_max_ms = static_cast<float>(lifetime_max_ms);
    record.count_max = count_max;
    return maker;
}

void NParticleMaker::Update(double ms)
{
    StateObj<sParticleMaker>::Update(ms);
    sParticleMaker& record = GetState();
    const PlayState play = record.GetComponent<CPlayable>().GetPlayState();
    if (play != PlayState::playing) {
        if (play == PlayState::stopped)
            _gathered_ms = 0.0;
        return;
    }
    if (record.GetComponent<CColour>().GetRawVal().a == 0.0f)
        return;
    _gathered_ms += ms;
    if (_gathered_ms < _next_spawn_delay_ms)
        return;
    const int count = _next_spawn_delay_ms == 0.0 ? 1 : static_cast<int>(_gathered_ms / _next_spawn_delay_ms);
    // Ended particles leave the count once per update; a full maker refuses the rest at once.
    GetState(NStateGetMethod::PUSH).GetComponent<CNode>().remove_children_if(
        [](const std::shared_ptr<NObj>& child) {
            return child->getNType() == NType::particle && child->GetRunState() != NRunState::running;
        });
    for (int i = 0; i != count; ++i)
        if (!SpawnParticle())
            break;
    _gathered_ms = 0.0;
    const sParticleMaker& current = GetState();
    _next_spawn_delay_ms = Random(current.spawn_delay_min_ms, current.spawn_delay_max_ms);
}

bool NParticleMaker::SpawnParticle()
{
    sParticleMaker& record = GetState(NStateGetMethod::PUSH);
    CNode& node = record.GetComponent<CNode>();
    if (static_cast<int64_t>(node.GetChildren().size()) >= record.count_max)
        return false;
    const std::shared_ptr<NParticle> particle = NParticle::Create(record.filepath_or_anim_name);
    if (!particle) {
        CHECK_FAILED("particle");
        return false;
    }
    if (const CShaderCtrl* shaders = record.TryGetComponent<CShaderCtrl>()) {
        for (NShader* effect : shaders->GetActiveShaders()) {
            const auto* mask = dynamic_cast<NShader_AlphaMask*>(effect);
            if (!mask)
                continue;
            if (std::shared_ptr<NShader> copy =
                    NShader_AlphaMask::Create(particle, mask->GetMaskObj(), mask->GetApplyType()))
                particle->GetComponent<CShaderCtrl>().SetShader(std::move(copy), {});
            break;
        }
    } else {
        CHECK_FAILED("state.HasComponent<CShaderCtrl>()");
    }
    if (!node.AddChild(particle)) {
        CHECK_FAILED("mynode.AddChild(particle)");
        return false;
    }
    // Field by field: the component keeps the particle's record as its container.
    const CLocation& from = record.GetComponent<CLocation>();
    CLocation& to = particle->GetComponent<CLocation>();
    to.screenspace_name = from.screenspace_name;
    to.screenspace_index = from.screenspace_index;
    to.parser_unique_id = from.parser_unique_id;
    to.created_at = from.created_at;
    particle->GetComponent<CRenderable>()._camera_relationship =
        record.GetComponent<CRenderable>()._camera_relationship;

    particle->lifetime_ms = Random(record.lifetime_min_ms, record.lifetime_max_ms);
    particle->velocity = RandomVector(record.velocity_range_min, record.velocity_range_max);
    particle->acceleration = record.acceleration;
    std::tie(particle->colour_start, particle->colour_end) =
        RandomStartAndEnd(record.colour_range_start_min, record.colour_range_start_max, record.colour_range_end_min,
                          record.colour_range_end_max, RandomColour);
    std::tie(particle->rotation_start, particle->rotation_end) =
        RandomStartAndEnd(record.rotation_range_min, record.rotation_range_max, record.rotation_range_end_min,
                          record.rotation_range_end_max, RandomVector);
    std::tie(particle->zoom_start, particle->zoom_end) =
        RandomStartAndEnd(record.zoom_range_min, record.zoom_range_max, record.zoom_range_end_min,
                          record.zoom_range_end_max, RandomZoom);

    CTransform& transform = particle->GetComponent<CTransform>();
    transform.SetCreateOriginXY(Random(record.pos_range_min.x(), record.pos_range_max.x()),
                                Random(record.pos_range_min.y(), record.pos_range_max.y()));
    transform.SetR(Random(record.pos_range_min.z(), record.pos_range_max.z()));
    return true;
}

}  // namespace zav
