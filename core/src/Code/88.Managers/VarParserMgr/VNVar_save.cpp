/*
 * Writes a script variable as a "vnvar" XML element and reads it back, walking nested lists and
 * hash maps recursively. One SaveWalk travels by reference through each walk and carries the
 * depth, the reporting switches and, for reads, the place where the first fault goes. Loading and
 * the dry check both run ReadVariable, so a document passes the check by the same rules that
 * loading applies. Any fault below the top rejects the whole variable. The write and read walks
 * must agree on element and attribute names, since neither shares them through constants.
 */
#include "Code/88.Managers/VarParserMgr/VNVar_save.h"

#include <memory>
#include <string>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "Code/88.Managers/LogMgr/LogMgr.h"
#include "Code/89.Misc/Helper.h"
#include "Code/89.Misc/Helper_xml.h"
#include "Code/90.Utility/Check.h"

namespace zav {

namespace {

using Calc::TokenType;

// Save files can be edited by players, so both walks bound the nesting and read defensively. A
// failure found deep in a tree is reported again by every level on the way up, except the depth
// bound and values the engine could never have written (a scope or kind that does not exist): those
// are reported once, where they are found, and the levels above stay quiet.
struct SaveWalk {
    // Counts the values open on the current path, not all values seen: two lists side by side
    // reach the same depth, and one inside the other reaches one more.
    int depth = 0;
    bool quiet = false;
    // The file read and the variable, for the one error that comes before the checks (reads only).
    std::wstring_view file;
    std::wstring name;
    // Set with the first error, which is the innermost one, because a deep fault is met before the
    // levels above it can add their own.
    bool said = false;
    // A document check: the first fault is kept here, nothing is logged and no check fails.
    std::wstring* fault = nullptr;
};

// A file's fault is the file's error before it is a failed check; said once per variable.
void SayFileFault(SaveWalk& walk, const std::wstring& what)
{
    // Check mode is tested first and returns, so it can never reach the log. Later faults are
    // dropped, which keeps the most exact reason.
    if (walk.fault) {
        if (walk.fault->empty())
            *walk.fault = what;
        return;
    }
    // A read without a file name logs nothing here; its failed checks are then the only report.
    if (walk.file.empty() || walk.said)
        return;
    walk.said = true;
    ZAV_LOG_ERROR(L"file '{}': <vnvar name=\"{}\"> cannot be read: {}", walk.file, walk.name, what);
}

// Holds one level of depth for the length of a scope. The walks return early from many places, and
// the destructor undoes the count on each of those paths.
class SaveWalkLevel {
public:
    // Counts up before the depth is read, so the outermost value is at depth 1.
    explicit SaveWalkLevel(SaveWalk& walk) : _walk(walk) { ++_walk.depth; }
    ~SaveWalkLevel() { --_walk.depth; }
    // A copy would count down a second time for a single count up, hence none is allowed.
    SaveWalkLevel(const SaveWalkLevel&) = delete;
    SaveWalkLevel& operator=(const SaveWalkLevel&) = delete;
    int Depth() const { return _walk.depth; }

private:
    SaveWalk& _walk;
};

// These two kinds are the ones the walks descend into, so they alone are held to the depth bound.
// A plain value one level below the deepest allowed list is still accepted.
bool IsContainer(TokenType type) { return type == TokenType::LIST || type == TokenType::HASH_MAP; }

// The kinds a stored value may have; operators, brackets and the rest are never values.
bool IsValueKind(int type)
{
    switch (static_cast<TokenType>(type)) {
    case TokenType::undefined:
    case TokenType::INVALID:
    case TokenType::BLANK:
    case TokenType::INTEGER:
    case TokenType::FLOAT:
    case TokenType::STRING:
    case TokenType::IDENTIFIER:
    case TokenType::LIST:
    case TokenType::HASH_MAP:
    case TokenType::LET:
    case TokenType::BTRUE:
    case TokenType::BFALSE:
    case TokenType::DEFAULT:
        return true;
    default:
        return false;
    }
}

std::wstring FormatNumber(double number) { return fmt::format(L"{:.17g}", number); }

// Appends one value, with all it contains, under the parent. On failure the nodes appended so far
// stay in the document, so false means the caller holds an incomplete element.
bool save_value_to_data_dfs(const std::shared_ptr<Calc::Token>& value, pugi::xml_node& parent, SaveWalk& walk)
{
    SaveWalkLevel level(walk);
    CHECK(value);
    if (!value)
        return false;
    // Tested before the node is appended, so a container that is too deep leaves no element of its
    // own behind.
    if (IsContainer(value->type) && level.Depth() > Calc::kMaxNestingDepth) {
        const int depth = level.Depth();
        CHECK(depth <= Calc::kMaxNestingDepth, fmt::format("nesting deeper than {} levels", Calc::kMaxNestingDepth));
        // Set after this level's own check, which has to speak; from here on the levels above
        // return false without a report.
        walk.quiet = true;
        return false;
    }

    pugi::xml_node node = NHelperXML::appendChild(parent, L"value");
    // The type is stored as its number, so renumbering TokenType would make existing documents
    // read as other kinds.
    NHelperXML::appendAttribute(node, L"type", static_cast<int>(value->type));
    NHelperXML::appendAttribute(node, L"literal", std::wstring_view(value->literal));
    NHelperXML::appendAttribute(node, L"number", std::wstring_view(FormatNumber(value->number)));
    NHelperXML::appendAttribute(node, L"identifier", std::wstring_view(value->identifier));

    if (value->type == TokenType::HASH_MAP) {
        // Appended before the cast below because the reader demands this element: a token with
        // nothing inside still writes an empty one and comes back as an empty map.
        pugi::xml_node content = NHelperXML::appendChild(node, L"hashmap_content");
        const auto* map = dynamic_cast<const Calc::HashMapToken*>(value.get());
        if (!map)
            return true;  // a plain token that only carries the type number has nothing inside
        for (const auto& [key, element] : map->_content) {
            pugi::xml_node pair = NHelperXML::appendChild(content, L"pair");
            NHelperXML::appendAttribute(pair, L"name", std::wstring_view(key));
            const bool written = save_value_to_data_dfs(element, pair, walk);
            // Each level adds its own key to the report, so a fault in a map within a map can be
            // followed from the inner key to the outer one.
            if (!walk.quiet)
                CHECK(written, fmt::format(L"hash map key: '{}'", key));
            if (!written)
                return false;
        }
    } else if (value->type == TokenType::LIST) {
        pugi::xml_node content = NHelperXML::appendChild(node, L"list_content");
        const auto* list = dynamic_cast<const Calc::ListToken*>(value.get());
        if (!list)
            return true;
        // Elements carry no index; their order in the document is the order of the list, and
        // reading relies on it.
        for (const auto& element : list->_content) {
            const bool written = save_value_to_data_dfs(element, content, walk);
            if (!walk.quiet)
                CHECK(written);
            if (!written)
                return false;
        }
    }
    return true;
}

// Builds the token for one element, or returns null once a fault has been recorded. Each fault is
// first told to SayFileFault and then checked, unless the walk is a document check.
std::unique_ptr<Calc::Token> create_value_from_data_dfs(const pugi::xml_node& value_node, SaveWalk& walk)
{
    SaveWalkLevel level(walk);
    // A variable without a value arrives here as an empty node, whose name is empty; that case
    // gets its own message.
    const std::wstring nodeName = NHelperXML::name(value_node);
    if (nodeName != L"value")
        SayFileFault(walk, nodeName.empty() ? std::wstring(L"it has no <value> element")
                                            : fmt::format(L"<{}> where a <value> element belongs", nodeName));
    if (!walk.fault)
        CHECK(nodeName == L"value", fmt::format(L"value_node.name: '{}'", nodeName));
    if (nodeName != L"value")
        return nullptr;

    const int typeNumber = NHelperXML::attributeInt(value_node, L"type");
    // The number is vetted before any branch uses it, so an operator or bracket type from a file
    // never becomes a stored value.
    if (!IsValueKind(typeNumber)) {
        SayFileFault(walk, fmt::format(L"<value type=\"{}\"> is no value type", typeNumber));
        if (!walk.fault)
            CHECK(IsValueKind(typeNumber), fmt::format("type: {}", typeNumber));
        walk.quiet = true;
        return nullptr;
    }
    const auto type = static_cast<TokenType>(typeNumber);
    // Stops the recursion before the children are visited, which bounds the stack used for a
    // document of any depth.
    if (IsContainer(type) && level.Depth() > Calc::kMaxNestingDepth) {
        const int depth = level.Depth();
        SayFileFault(walk, fmt::format(L"its values nest deeper than {} levels", Calc::kMaxNestingDepth));
        if (!walk.fault)
            CHECK(depth <= Calc::kMaxNestingDepth, fmt::format("nesting deeper than {} levels", Calc::kMaxNestingDepth));
        walk.quiet = true;
        return nullptr;
    }

    std::unique_ptr<Calc::Token> token;
    if (type == TokenType::HASH_MAP) {
        auto map = std::make_unique<Calc::HashMapToken>();
        const pugi::xml_node content = NHelperXML::childNamed(value_node, L"hashmap_content");
        if (!content)
            SayFileFault(walk, L"a hash map <value> without its <hashmap_content>");
        if (!walk.fault)
            CHECK(content);
        if (!content)
            return nullptr;
        // The first bad child gives up the whole map. No partly read map is returned, so a missing
        // key cannot be mistaken for one that was never stored.
        for (const pugi::xml_node& pair : content.children()) {
            const bool isPair = NHelperXML::name(pair) == L"pair";
            // Present counts, even when empty: the empty key is a key.
            const bool hasName = static_cast<bool>(pair.attribute("name"));
            const pugi::xml_node pairValue = NHelperXML::childNamed(pair, L"value");
            if (!isPair || !hasName || !pairValue)
                SayFileFault(walk, fmt::format(L"<{}> in a hash map is no <pair name=\"...\"> with a <value>",
                                               NHelperXML::name(pair)));
            if (!walk.fault)
                CHECK(isPair && hasName && pairValue, fmt::format(L"child: '{}'", NHelperXML::name(pair)));
            if (!isPair || !hasName || !pairValue)
                return nullptr;
            // The value is read before the key is looked at, so a repeated key is still checked in
            // full: a broken second entry fails the map even though its value would have been
            // dropped.
            std::unique_ptr<Calc::Token> element = create_value_from_data_dfs(pairValue, walk);
            const std::wstring key = NHelperXML::attributeText(pair, L"name");
            if (!walk.quiet)
                CHECK(element, fmt::format(L"hash map key: '{}'", key));
            if (!element)
                return nullptr;
            // A repeated key keeps its first value.
            map->_content.try_emplace(key, std::move(element));
        }
        token = std::move(map);
    } else if (type == TokenType::LIST) {
        auto list = std::make_unique<Calc::ListToken>();
        const pugi::xml_node content = NHelperXML::childNamed(value_node, L"list_content");
        if (!content)
            SayFileFault(walk, L"a list <value> without its <list_content>");
        if (!walk.fault)
            CHECK(content);
        if (!content)
            return nullptr;
        // Each child goes straight into the walk, whose name test turns away anything that is no
        // "value" element.
        for (const pugi::xml_node& child : content.children()) {
            std::unique_ptr<Calc::Token> element = create_value_from_data_dfs(child, walk);
            if (!walk.quiet)
                CHECK(element);
            if (!element)
                return nullptr;
            list->_content.push_back(std::move(element));
        }
        token = std::move(list);
    } else {
        // Kinds without content share the plain token. The literal is read in this branch alone; a
        // container keeps the one its constructor gave it.
        token = std::make_unique<Calc::Token>();
        token->type = type;
        token->literal = NHelperXML::attributeText(value_node, L"literal");
    }

    // A script's number may be NaN or infinite by right.
    const double number = NHelperXML::attributeAnyDouble(value_node, L"number");
    // An INTEGER holds a whole 32-bit value, whatever the file says.
    token->number = type == TokenType::INTEGER ? NHelper::DoubleToInt32(number) : number;
    // Number and identifier are read for containers too, matching the writer, which stores both
    // for every kind.
    token->identifier = NHelperXML::attributeText(value_node, L"identifier");
    return token;
}

VNVar ReadVariable(const pugi::xml_node& vnvar_node, SaveWalk& walk)
{
    // Taken before the first test so that each message can name the variable. A VNVar does not
    // hold its name, so the caller has to keep it.
    walk.name = NHelperXML::attributeText(vnvar_node, L"name");
    const std::wstring nodeName = NHelperXML::name(vnvar_node);
    if (nodeName != L"vnvar")
        SayFileFault(walk, fmt::format(L"<{}> where a <vnvar> element belongs", nodeName));
    if (!walk.fault)
        CHECK(nodeName == L"vnvar", fmt::format(L"vnvar_node.name: '{}'", nodeName));
    if (nodeName != L"vnvar")
        return VNVar();

    // Only the six scopes exist; a file must not smuggle in another.
    const int rangeNumber = NHelperXML::attributeInt(vnvar_node, L"range");
    const bool rangeKnown = rangeNumber >= static_cast<int>(VNVarRange::TEMP_LOCAL) &&
                            rangeNumber <= static_cast<int>(VNVarRange::SYSTEM_NON_MODIFIABLE);
    if (!rangeKnown)
        SayFileFault(walk, fmt::format(L"range=\"{}\" is no scope", rangeNumber));
    if (!walk.fault)
        CHECK(rangeKnown, fmt::format("range: {}", rangeNumber));
    if (!rangeKnown)
        return VNVar();

    std::unique_ptr<Calc::Token> token = create_value_from_data_dfs(NHelperXML::childNamed(vnvar_node, L"value"), walk);
    // A reason found deeper down has already been kept or logged by now; this general one counts
    // only if there was none.
    if (!token)
        SayFileFault(walk, L"its value cannot be read");
    if (!walk.quiet)
        CHECK(token, fmt::format(L"name: '{}'", walk.name));
    if (!token)
        return VNVar();

    // Filled in only after scope and value have both passed, so a failed read gives the plain
    // default variable and not a mixture.
    VNVar var;
    var.range = static_cast<VNVarRange>(rangeNumber);
    var.value = std::move(token);
    var.created_at = NHelperXML::attributeText(vnvar_node, L"created_at");
    return var;
}

}  // namespace

// Appends the "vnvar" element first and the value below it. When the value cannot be written the
// element stays under the parent, so a false result must not be ignored.
bool VNVar::SaveObjToData(pugi::xml_node& parent, const std::wstring& name) const
{
    pugi::xml_node vnvar_node = NHelperXML::appendChild(parent, L"vnvar");
    CHECK(vnvar_node);
    if (!vnvar_node)
        return false;
    NHelperXML::appendAttribute(vnvar_node, L"name", std::wstring_view(name));
    NHelperXML::appendAttribute(vnvar_node, L"range", static_cast<int>(range));
    NHelperXML::appendAttribute(vnvar_node, L"created_at", std::wstring_view(created_at));

    // A new walk for each variable, so that one silenced by a fault does not silence the next.
    SaveWalk walk;
    const bool written = save_value_to_data_dfs(value, vnvar_node, walk);
    if (!walk.quiet)
        CHECK(written, fmt::format(L"name: '{}'", name));
    return written;
}

VNVar VNVar::CreateFromData(const pugi::xml_node& vnvar_node, std::wstring_view file)
{
    SaveWalk walk;
    // Kept as a view, which is enough because the walk ends with this call.
    walk.file = file;
    return ReadVariable(vnvar_node, walk);
}

std::wstring VNVar::DataFault(const pugi::xml_node& vnvar_node)
{
    std::wstring fault;
    SaveWalk walk;
    walk.fault = &fault;
    // Both switches are needed: the fault pointer silences the checks made where a fault is found,
    // and quiet silences those repeated on the way up.
    walk.quiet = true;
    // The variable itself is thrown away; only the fault text left behind by the read matters.
    ReadVariable(vnvar_node, walk);
    return fault;
}

}  // namespace zav
