// A scene object with one whole state record per script line: a change on a line never alters the
// records of earlier lines, and moving the script back is a cut-back of the history.
#pragma once

#include "Code/80.Obj/00/NObj.h"
#include "Code/90.Utility/Check.h"

namespace zav {

template <typename sX>
class StateObj : public NObj {
public:
    StateObj(NType type, const std::wstring& name) : NObj(type, name), _state(sX()) { Init(); }
    ~StateObj() override { _state._onChange = nullptr; }

    void Update_First() override { GetState().Update_First(); }

    void Update(double ms) override
    {
        // Any read may have cut the history back already; the cut is remembered until here.
        _stateTrimmed = _state.trim() || _historyCut;
        _historyCut = false;
        if (_stateTrimmed)
            OnStateReverted();
        sX& record = GetState();
        record.Update(ms);
        const NObj* owner = record.GetOwnerObj();
        CHECK(owner == this);
        NObj::Update(ms);
    }

    void Update_Last() override { GetState().Update_Last(); }
    void Update_Fixed(double ms) override { GetState().Update_Fixed(ms); }
    void OnRunStateRunning() override { GetState(NStateGetMethod::PUSH).OnOwnerRunning(); }
    void OnRunStateTerminated() override { GetState(NStateGetMethod::PUSH).OnOwnerTerminated(); }

    NState_Abstract& GetAbstractState(NStateGetMethod method = NStateGetMethod::GET) override
    {
        return GetState(method);
    }

    // Every change a script line makes takes the record with PUSH first.
    sX& GetState(NStateGetMethod method = NStateGetMethod::GET)
    {
        if (method == NStateGetMethod::CLEAR) {
            Wake();
            _state.reset(_state.getDefaultVal());
            return DefaultRecord();
        }
        if (method == NStateGetMethod::PUSH) {
            Wake();
            _state.getCurValMod();
            NotifyPushed();
        }
        return const_cast<sX&>(_state.getCurVal());
    }

    virtual void OnStatePushed() { _inPush = false; }
    // The history was cut back to an earlier line, before the components update: an object that
    // drives something outside its records (a sound player) makes it follow the restored record.
    virtual void OnStateReverted() {}

    // The line key of the newest record once the history is cut back to the current line; -1 when
    // there is none.
    int32_t GetStateCurLine()
    {
        _state.trim();
        return _state.getMap().empty() ? -1 : _state.getMap().rbegin()->first;
    }

protected:
    LineTrackVar<sX> _state;
    // The last Update found records erased by a cut-back since the one before.
    bool _stateTrimmed = false;
    bool _inPush = false;
    bool _notifyPush = true;

private:
    void Init()
    {
        // The history is still empty: the default takes its owner in place, and the first entry is
        // the one copy of it.
        DefaultRecord().SetOwnerObj(this);
        _state.getCurValMod();
        _newestKey = NewestKey();
        _state._onChange = [this] { OnHistoryChanged(); };
    }

    int32_t NewestKey() const { return _state.getMap().empty() ? -1 : _state.getMap().rbegin()->first; }

    void OnHistoryChanged()
    {
        Wake();
        const int32_t newest = NewestKey();
        if (newest < _newestKey)
            _historyCut = true;
        _newestKey = newest;
        NotifyPushed();
    }

    void NotifyPushed()
    {
        if (!_notifyPush)
            return;
        _inPush = true;
        OnStatePushed();
    }

    int32_t _newestKey = -1;
    bool _historyCut = false;

    // Writable: the history hands the default out only for reading, and a cleared object is changed
    // through it until its next PUSH.
    sX& DefaultRecord() { return const_cast<sX&>(_state.getDefaultVal()); }
};

}  // namespace zav
