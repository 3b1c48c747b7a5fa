// What the media commands share with the rest of the engine: the voice player, which the backlog's
// voice-replay buttons call with a line they build themselves.
#pragma once

#include "Code/88.Managers/CommandMgr/CommandResult.h"
#include "Code/88.Managers/ParserMgr/ParseHandler.h"

namespace zav::NCommands {

// Plays the voice a "voice" line describes (token 1 the object, then the voice texts); with
// addToBacklog the backlog records it, with fadeOutPlaying the playing voices fade out first.
// Voices are not built yet: it answers "not implemented".
CommandResult PlayVoice(const ParseHandler::ParseInfo& line, bool addToBacklog, bool fadeOutPlaying);

}  // namespace zav::NCommands
