// A value with a history keyed by script line, so an editor can revert the scene to an earlier line.
// Outside play mode every write lands on the main script's current line and every read first drops
// the entries above it; in play mode every write lands on one fixed key and nothing is dropped.
// Core thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "Code/00.Core/LineTrackHelper.h"

namespace zav {

template <typename T>
class LineTrackVar {
public:
    LineTrackVar() = default;
    explicit LineTrackVar(T defaultVal) : _defaultVal(std::move(defaultVal)) {}
    // Copies take the whole history, the default and the callback as they are. The newest-entry
    // pointer is found again in the copy's own history.
    LineTrackVar(const LineTrackVar& other)
        : _history(other._history), _defaultVal(other._defaultVal), _onChange(other._onChange)
    {
        findNewest();
    }
    LineTrackVar(LineTrackVar&& other)
        : _history(std::move(other._history)), _defaultVal(std::move(other._defaultVal)),
          _onChange(std::move(other._onChange))
    {
        findNewest();
        other.findNewest();
    }
    LineTrackVar& operator=(const LineTrackVar& other)
    {
        if (this != &other) {
            _history = other._history;
            _defaultVal = other._defaultVal;
            _onChange = other._onChange;
            findNewest();
        }
        return *this;
    }
    LineTrackVar& operator=(LineTrackVar&& other)
    {
        if (this != &other) {
            _history = std::move(other._history);
            _defaultVal = std::move(other._defaultVal);
            _onChange = std::move(other._onChange);
            findNewest();
            other.findNewest();
        }
        return *this;
    }
    virtual ~LineTrackVar() = default;

    // Trims first, so a read can notify the owner.
    const T& getCurVal()
    {
        trim();
        return _newest ? _newest->second : _defaultVal;
    }

    // Stores under the write key (no trim) and always notifies, even when the value is unchanged.
    T& setCurVal(const T& value) { return store(value); }
    T& setCurVal(T&& value) { return store(std::move(value)); }

    // The entry to change in place for the write key. A line without an entry gets one copy of the
    // current value; changes made through the reference notify nobody.
    T& getCurValMod()
    {
        const int32_t key = LineTrackHelper::GetWriteKey();
        if (auto found = _history.find(key); found != _history.end()) {
            // In play mode reads give the last entry, so changes go there. Outside it, entries above
            // the line are stale after a move back: a change must land in the line's own entry,
            // or the next trim would drop it.
            return LineTrackHelper::IsGameplayMode() ? _newest->second : found->second;
        }
        trim();
        const T& current = _newest ? _newest->second : _defaultVal;
        // Map nodes never move, so copying from another entry while inserting is safe.
        T& entry = _history.try_emplace(key, current).first->second;
        findNewest();
        notify();
        return entry;
    }

    // The current value to change in place (after the trim): the newest entry, or the default while
    // the history is empty. No entry is added and nobody is notified, so rollback does not undo it.
    T& getCurValInPlace()
    {
        trim();
        return _newest ? _newest->second : _defaultVal;
    }

    // Drops the entries above the current line; true when any went. Play mode keeps everything.
    bool trim()
    {
        if (LineTrackHelper::IsGameplayMode())
            return false;
        // Nearly every read finds nothing above the line: the newest key alone tells.
        const int32_t line = LineTrackHelper::GetCurScriptLine();
        if (!_newest || _newest->first <= line)
            return false;
        _history.erase(_history.upper_bound(line), _history.end());
        findNewest();
        if (_history.empty())
            LineTrackHelper::DebugTrace(L"linetrackvar empty\n");
        notify();
        return true;
    }

    // A new default; clearing also empties the history and notifies.
    T& reset(T defaultVal, bool clearHistory = true)
    {
        _defaultVal = std::move(defaultVal);
        if (!clearHistory)
            return _defaultVal;
        _history.clear();
        _newest = nullptr;
        notify();
        return _defaultVal;
    }

    const std::map<int32_t, T>& getMap() const { return _history; }
    const T& getDefaultVal() const { return _defaultVal; }

private:
    void findNewest() { _newest = _history.empty() ? nullptr : &*_history.rbegin(); }

    std::map<int32_t, T> _history;
    T _defaultVal{};
    // The entry with the highest key, or null while the history is empty; map nodes never move, so
    // it stays valid until an insert or erase, each of which finds it again.
    std::pair<const int32_t, T>* _newest = nullptr;

public:
    // Installed by the owner when it wants to hear of writes and trims.
    std::function<void()> _onChange;

private:
    template <typename U>
    T& store(U&& value)
    {
        T& entry = _history.insert_or_assign(LineTrackHelper::GetWriteKey(), std::forward<U>(value)).first->second;
        findNewest();
        notify();
        return entry;
    }

    void notify()
    {
        if (_onChange)
            _onChange();
    }
};

}  // namespace zav
