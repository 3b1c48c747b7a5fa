// Base of every engine GL program: a program that knows its own name.
#pragma once

#include <string>

#include "Platform/Gfx/AbstractShaderProgram.h"

namespace zav {

class NShader_AbstractImpl : public Gfx::AbstractShaderProgram {
public:
    explicit NShader_AbstractImpl(std::wstring name) : _name(std::move(name)) {}
    ~NShader_AbstractImpl() override = default;

    const std::wstring& GetName() const { return _name; }

private:
    std::wstring _name;
};

}  // namespace zav
