// The "vnvar" save form that settings, save slots, rollback points and global data all use to store a
// script variable. Include this where variables are written or read: it brings the XML types that
// VNVar::SaveObjToData and VNVar::CreateFromData take.
#pragma once

#include <pugixml.hpp>

#include "Code/88.Managers/VarParserMgr/VNVar.h"
