#include "Code/88.Managers/ObjMgr/ObjTypeRegistry.h"

#include <map>

#include <fmt/xchar.h>

#include "Code/80.Obj/Effects/Mask/NMask.h"
#include "Code/80.Obj/Empty/NEmpty.h"
#include "Code/80.Obj/Media/NBGVoice.h"
#include "Code/80.Obj/Media/NMovie.h"
#include "Code/80.Obj/Media/NMusic.h"
#include "Code/80.Obj/Media/NSound.h"
#include "Code/80.Obj/Media/NSoundChecker.h"
#include "Code/80.Obj/Media/NSyncSound.h"
#include "Code/80.Obj/Media/NVoice.h"
#include "Code/80.Obj/Sprite/Basic/NSprite.h"
#include "Code/80.Obj/Sprite/Extern_Spine/NSprite_Spine.h"
#include "Code/80.Obj/Sprite/TileChar/NTileChar.h"
#include "Code/80.Obj/Sprite/TileSprite/NTileSprite.h"
#include "Code/80.Obj/System/StateLoop/NStateLoop.h"
#include "Code/80.Obj/System/Timer/NTimer.h"
#include "Code/80.Obj/System/VarChecker/NVarChecker.h"
#include "Code/80.Obj/Text/Textbox/NTextbox.h"
#include "Code/80.Obj/Tilemap/NTilelayer.h"
#include "Code/80.Obj/Tilemap/NTilemap.h"
#include "Code/80.Obj/UI/Button/NButton.h"
#include "Code/80.Obj/UI/LayoutBox/NLayoutBox.h"
#include "Code/80.Obj/UI/Trackbar/NTrackbar.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

std::map<NType, CObjTypeRegistry::Reader>& TypeReaderTable()
{
    static std::map<NType, CObjTypeRegistry::Reader> table;
    return table;
}

}  // namespace

bool CObjTypeRegistry::IsLoadableType(NType type)
{
    switch (type) {
        case NType::undefined:
        case NType::all:
        case NType::root:
        case NType::axes:
        case NType::face:
        case NType::terrain:
        case NType::sysCamera:
        case NType::sysBacklog:
        case NType::sysMouseCursor:
        case NType::variable:
        case NType::screenspace:
        case NType::screen:
            return false;
        default:
            return static_cast<int>(type) <= static_cast<int>(NType::screen);
    }
}

bool CObjTypeRegistry::Register(NType type, Reader reader)
{
    if (!IsLoadableType(type)) {
        CHECK(IsLoadableType(type), fmt::format(L"type {} cannot be loaded from a scene", static_cast<int>(type)));
        return false;
    }
    if (!reader) {
        CHECK(reader);
        return false;
    }
    TypeReaderTable()[type] = std::move(reader);
    return true;
}

void CObjTypeRegistry::Unregister(NType type) { TypeReaderTable().erase(type); }

const CObjTypeRegistry::Reader* CObjTypeRegistry::Find(NType type)
{
    if (!IsLoadableType(type))
        return nullptr;
    const auto& table = TypeReaderTable();
    const auto found = table.find(type);
    return found == table.end() ? nullptr : &found->second;
}

namespace {

// The reader of an object class with the usual static CreateFromData.
template <typename T>
CObjTypeRegistry::Reader ReaderOf()
{
    return [](const pugi::xml_node& node) { return std::shared_ptr<NObj>(T::CreateFromData(node)); };
}

}  // namespace

// One line per kind: a subsystem that makes its objects saveable adds its kinds here.
void CObjTypeRegistry::RegisterEngineReaders()
{
    Register(NType::sysBackgroundMusic, ReaderOf<NMusic>());
    Register(NType::sound_effect, ReaderOf<NSound>());
    Register(NType::sound_voice, ReaderOf<NVoice>());
    Register(NType::sound_bgvoice, ReaderOf<NBGVoice>());
    Register(NType::sound_sync, ReaderOf<NSyncSound>());
    Register(NType::sound_checker, ReaderOf<NSoundChecker>());
    Register(NType::movie, ReaderOf<NMovie>());
    Register(NType::timer, ReaderOf<NTimer>());
    Register(NType::var_checker, ReaderOf<NVarChecker>());
    Register(NType::state_loop, ReaderOf<NStateLoop>());
    Register(NType::empty, ReaderOf<NEmpty>());
    Register(NType::cg, ReaderOf<NSprite>());
    Register(NType::bg, ReaderOf<NSprite>());
    Register(NType::extern_spine_cg, ReaderOf<NSprite_Spine>());
    Register(NType::button, ReaderOf<NButton>());
    Register(NType::mask, ReaderOf<NMask>());
    Register(NType::trackbar, ReaderOf<NTrackbar>());
    Register(NType::layout_box, ReaderOf<NLayoutBox>());
    Register(NType::text, ReaderOf<NTextbox>());
    Register(NType::textbox, ReaderOf<NTextbox>());
    Register(NType::sysBacklogTextbox, ReaderOf<NTextbox>());
    Register(NType::tilemap, ReaderOf<NTilemap>());
    Register(NType::tilemap_layer, ReaderOf<NTilelayer>());
    Register(NType::tilemap_cg, ReaderOf<NTileSprite>());
    Register(NType::tilemap_char, ReaderOf<NTileChar>());
}

}  // namespace zav
