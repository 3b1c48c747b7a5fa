// An invisible object that runs one command line after a duration, once or again and again. It
// counts only in play mode, while its screen space is the current one and while it plays; the line
// runs as a temporary of the parser manager on behalf of the parser its location names.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "Code/80.Obj/00/NState_Abstract.h"
#include "Code/80.Obj/00/StateObj.h"

namespace zav {

class sTimer : public NState_Abstract {
public:
    // Playing, with tweens.
    sTimer();

    // The duration of a timer whose expression is the "onUpdate" option.
    static constexpr double s_duration_on_update_ms = 100.0;

    bool repeat = false;
    double duration_ms = 0.0;
    // Since creation or the last firing.
    double passed_ms = 0.0;
    // As written: read again before every further period of a repeating timer.
    std::wstring duration_ms_eval_expression;
    // One level of enclosing quotes removed.
    std::wstring exec_cmd;
};

class NTimer : public StateObj<sTimer> {
public:
    explicit NTimer(const std::wstring& name);

    // The duration the expression gives: s_duration_on_update_ms for the "onUpdate" option (any of
    // its words), else its number. Empty when it is no number; reportErrors logs why.
    static std::optional<double> DurationOf(const std::wstring& expression, bool reportErrors = true);

    // The command loses one level of enclosing quotes. The caller adds the timer to the scene.
    static std::shared_ptr<NTimer> Create(const std::wstring& name, bool repeat, const std::wstring& expression,
                                          double duration_ms, const std::wstring& command);

    void Update(double ms) override;

    // The base element plus "properties": repeat, the expression, the duration, the time passed and
    // the command, each as it is.
    bool SaveObjToData(pugi::xml_node obj_node) override;
    // The saved fields come back as written; nothing is evaluated and nothing runs.
    static std::shared_ptr<NTimer> CreateFromData(const pugi::xml_node& obj_node);

private:
    void Fire(sTimer& record);

    // A repeating timer whose expression stopped giving a number has said so once.
    bool _duration_error_logged = false;
};

}  // namespace zav
