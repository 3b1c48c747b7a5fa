#include "Code/80.Obj/Media/NMovie.h"

#include <chrono>
#include <cmath>

#include "Code/00.Core/CoreHelper.h"
#include "Code/80.Obj/Media/MediaPlayerLink.h"
#include "Code/80.Obj/Media/MediaVolumeHelper.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferAbstract.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferFactory.h"
#include "Code/81.Components/Buffers/VideoBuffer/VideoBufferProbes.h"
#include "Code/81.Components/Colour.h"
#include "Code/81.Components/Playable.h"
#include "Code/81.Components/Renderable.h"
#include "Code/81.Components/Shader/ShaderCtrl.h"
#include "Code/81.Components/Transform.h"
#include "Code/81.Components/Tween/TweenCtrl.h"
#include "Code/81.Components/Volume.h"
#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/88.Managers/ObjMgr/ObjHelper.h"
#include "Code/88.Managers/ParserMgr/Parser/Parser.h"
#include "Code/88.Managers/ParserMgr/ParserMgr.h"
#include "Code/88.Managers/RenderMgr/FrameSignature.h"
#include "Code/88.Managers/ResourceMgrs/00/ContentSignature.h"
#include "Code/88.Managers/ResourceMgrs/00/NStream.h"
#include "Code/88.Managers/ResourceMgrs/00/StreamLoadMgr.h"
#include "Code/88.Managers/ResourceMgrs/TextureMgr/Texture.h"
#include "Code/89.Misc/Helper.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

std::shared_ptr<NStream> GetMovieStream(const NFilepath& path)
{
    if (!CStreamLoadMgr::Exists())
        return nullptr;
    return CStreamLoadMgr::GetInstance().get_stream_createIfNone(path, StreamLifetime::temporary,
                                                                 CStreamLoadMgr::GetPath::data_dir);
}

// Why the bytes go to no back end: another kind than the name says, or, for a name that sends the
// file to the MPEG-1 reader (any but .webm and .ogv), no MPEG stream. Empty when they fit.
std::wstring MovieMismatch(const std::wstring& path, const std::string& bytes)
{
    if (std::wstring why = ContentSignature::Mismatch(path, bytes); !why.empty())
        return why;
    if (path.find(L".webm") != std::wstring::npos || path.find(L".ogv") != std::wstring::npos ||
        ContentSignature::BeginsAsMpeg(bytes))
        return {};
    if (bytes.empty())
        return L"it is empty";
    const std::wstring contents = ContentSignature::Contents(bytes);
    return contents.empty() ? L"it is no MPEG-1 stream, which a movie of its name is read as"
                            : L"it holds " + contents;
}

// A file whose first bytes are another kind than its name says goes to no back end: one error,
// naming what the file holds and what movies are read.
bool ContentFitsName(const NFilepath& path, const std::shared_ptr<NStream>& stream)
{
    if (!stream)
        return true;
    const std::wstring why = MovieMismatch(path.GetFilepathFromTop(), stream->GetData());
    if (why.empty())
        return true;
    ZAV_LOG_ERROR(L"movie '{}' refused: {}; movies are read as WebM (.webm), Ogg Theora (.ogv) or MPEG-1 (any "
                  L"other name)",
                  path.GetFilepathFromTop(), why);
    return false;
}

}  // namespace

sMovie::sMovie()
{
    AddComponent<CRenderable>();
    AddComponent<CTransform>();
    AddComponent<CColour>();
    AddComponent<CPlayable>(PlayState::not_started);
    AddComponent<CVolume>();
    AddComponent<CTweenCtrl>();
    AddComponent<CShaderCtrl>();
}

NMovie::NMovie(const std::wstring& name) : StateObj<sMovie>(NType::movie, name) { InitConnection(); }

NMovie::~NMovie()
{
    _movie.reset();
}

std::shared_ptr<NMovie> NMovie::Create(const std::wstring& name) { return std::make_shared<NMovie>(name); }

VideoBufferAbstract* NMovie::GetMovie()
{
    if (!_movie) {
        CHECK(_movie);
        return nullptr;
    }
    return _movie.get();
}

NFilepath NMovie::GetPlayFilename()
{
    const sMovie& record = GetState();
    return record._stream ? record._stream->GetFilepath() : NFilepath();
}

bool NMovie::loadMovieFromFile(const NFilepath& path, bool repeat)
{
    const auto start = std::chrono::steady_clock::now();
    sMovie& record = GetState(NStateGetMethod::PUSH);
    CPlayable& playable = record.GetComponent<CPlayable>();
    if (playable.GetPlayState() != PlayState::not_started) {
        CHECK(playable.GetPlayState() == PlayState::not_started);
        return false;
    }
    if (_movie) {
        CHECK(!_movie);
        return false;
    }
    std::shared_ptr<NStream> stream = GetMovieStream(path);
    if (!ContentFitsName(path, stream))
        return false;
    // Opened and probed ahead when the movie line had its file read.
    _movie = VideoBufferProbes::Take(path, stream, repeat);
    if (!_movie)
        CreateVideoBuffer(_movie, path);
    if (!stream || !_movie->openFromStream(stream, repeat)) {
        ZAV_LOG_ERROR(L"[NMovie::loadMovieFromFile] openFromStream FAILED. filepath: {}", path.GetFilepathFromTop());
        return false;
    }
    record._stream = std::move(stream);
    _repeat = repeat;
    _movie->SetVolume(0);
    const CoreMath::Vector2i size = _movie->_size;
    record.GetComponent<CTransform>().SetBoundsCentered(size);
    FollowPictureSize();
    playable.SetPlayState(PlayState::playing);
    _movie->Draw(GetState(), 0.0);
    NHelper::CalcTimePassed(start, L"");
    return true;
}

bool NMovie::updateMovieToFile(const NFilepath& path)
{
    const auto start = std::chrono::steady_clock::now();
    VideoBufferAbstract* current = GetMovie();
    if (current && current->getFilepath() == path)
        return true;
    sMovie& record = GetState(NStateGetMethod::PUSH);
    CPlayable& playable = record.GetComponent<CPlayable>();
    std::unique_ptr<VideoBufferAbstract> candidate;
    CreateVideoBuffer(candidate, path);
    std::shared_ptr<NStream> stream = GetMovieStream(path);
    if (!ContentFitsName(path, stream))
        return false;
    if (!stream || !candidate->openFromStream(stream, _repeat)) {
        ZAV_LOG_ERROR(L"[NMovie::loadMovieFromFile] openFromStream FAILED. filepath: {}", path.GetFilepathFromTop());
        return false;
    }
    if (!current || candidate->_size != current->_size) {
        CLogMgr::Log(CLogMgr::error, std::wstring(L"new movie size != current movie size."));
        return false;
    }
    playable.SetPlayState(PlayState::stopped);
    record._stream = std::move(stream);
    candidate->Play();
    _movie = std::move(candidate);
    FollowPictureSize();
    _movie->SetVolume(0);
    playable.SetPlayState(PlayState::playing);
    _movie->Draw(GetState(), 0.0);
    NHelper::CalcTimePassed(start, L"");
    return true;
}

void NMovie::PrepareDrawing() { VideoBufferAbstract::PrepareDrawing(); }

void NMovie::FollowPictureSize()
{
    // Pictures decoded at another size than the file declared take the bounds with them.
    _movie->SetSizeListener([this](CoreMath::Vector2i size) {
        GetState().GetComponent<CTransform>().SetBoundsCentered(size);
    });
}

bool NMovie::InitConnection()
{
    CPlayable& playable = GetState().GetComponent<CPlayable>();
    playable.SetStateSource([this] {
        return _movie ? CMediaPlayerLink::FollowedState(*this, _movie->_playState) : PlayState::not_started;
    });
    playable.SetChangeListener([this](PlayState state, PlayState /*previous*/) {
        if (_movie)
            CMediaPlayerLink::DrivePlayer(*_movie, state);
    });
    playable.SetPlayState(PlayState::not_started);
    return true;
}

void NMovie::OnStateReverted()
{
    const sMovie& record = GetState();
    if (!record._stream) {
        CHECK_FAILED("state._stream");
        return;
    }
    VideoBufferAbstract* movie = GetMovie();
    if (movie && GetPlayFilename() != movie->getFilepath() && !updateMovieToFile(record._stream->GetFilepath()))
        CHECK_FAILED("updateMovieToFile(state._stream->getFilepath())");
}

void NMovie::UpdateVolume(sMovie& record)
{
    if (!CoreHelper::CoreVars().gameplaymode.load() || !CMediaVolumeHelper::Switch(L"vn_sysMasterVolumeOn")) {
        _movie->SetVolume(0);
        return;
    }
    const float percent =
        record.GetComponent<CVolume>().val / 100.0f * CMediaVolumeHelper::Volume(L"vn_sysMasterVolume");
    _movie->SetVolume(std::isfinite(percent) && percent > 0.0f ? percent : 0.0f);
}

bool NMovie::IsRunningOneShot() const
{
    if (_repeat || !_movie)
        return false;
    return _movie->_playState == PlayState::playing || _movie->_playState == PlayState::paused;
}

void NMovie::ReleaseMovieWait()
{
    if (!CParserMgr::Exists())
        return;
    Parser* top = CParserMgr::GetInstance().TopMostParser();
    if (!top)
        return;
    const ParserState state = top->getParserState();
    if (state != ParserState::WAIT_MOVIEFIN && state != ParserState::WAIT_MOVIEFIN_FREE)
        return;
    // The wait is for the clip that still plays, not for one that ended earlier or one that loops.
    for (const std::shared_ptr<NObj>& obj : CObjHelper::getObjsWithNType(NType::movie)) {
        const auto* other = dynamic_cast<const NMovie*>(obj.get());
        if (other && other != this && obj->GetRunState() == NRunState::running && other->IsRunningOneShot())
            return;
    }
    top->setParserState(ParserState::PARSE_CONT);
}

void NMovie::Update(double ms)
{
    StateObj<sMovie>::Update(ms);
    if (!_movie)
        return;
    sMovie& record = GetState();
    UpdateVolume(record);
    if (_movie->_playState == PlayState::ended && !record.GetComponent<CTweenCtrl>().IsTweening())
        ReleaseMovieWait();
}

void NMovie::Draw(double ms)
{
    if (!_movie)
        return;
    sMovie& record = GetState();
    if (_movie->_playState < PlayState::ended)
        return;
    if (_movie->IsFinished()) {
        _movie->_playState = PlayState::ended;
        if (record.on_finish_display_type == 0)
            return;
    }
    _movie->Draw(record, ms);
}

void NMovie::AddDrawState(FrameSignature& signature)
{
    const sMovie& record = GetState();
    signature.Add(record.chromakey_use);
    signature.Add(record.chromakey_debug);
    signature.Add(record.chromakey);
    signature.Add(record.similarity);
    signature.Add(record.smoothness);
    signature.Add(record.spill);
    signature.Add(record.on_finish_display_type);
    if (!_movie)
        return;
    signature.Add(static_cast<std::int32_t>(_movie->_playState));
    signature.Add(_movie->GetTextureY());
    signature.Add(_movie->GetTextureCb());
    signature.Add(_movie->GetTextureCr());
    // A playing movie's picture moves on with time, and its clock only moves while it is drawn.
    if (_movie->_playState == PlayState::playing)
        signature.MarkChanging();
}

void NMovie::OnRunStateTerminated()
{
    const NRunState run_state = GetRunState();
    if (run_state != NRunState::terminated && _movie)
        _movie->Stop();
    ReleaseMovieWait();
    StateObj<sMovie>::OnRunStateTerminated();
}

}  // namespace zav
