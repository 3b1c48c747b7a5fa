// Turns a path as a script wrote it (quoted or not, with "{{ }}" expressions, either slash, relative to
// the folder of its kind of file or absolute from the game's top folder) into a game path.
#pragma once

#include <string_view>

#include "Code/88.Managers/ResourceMgrs/00/NFilepath.h"

namespace zav {

// defaultFolder is where a relative path lies, with its trailing slash ("Images/"), "/" or empty.
// Never fails: an empty text logs "empty path" and gives the undefined path; an absolute path with
// an unknown top folder logs an error and is used as written. Refusing ".." is the file layer's job.
// Core thread only: it reads the parsing script's path prefix and the script variables.
NFilepath EvalZavPath(std::wstring_view defaultFolder, std::wstring_view text);

}  // namespace zav
