/*
 * Builds one master variable for each row of a table and keeps it in an array at the index of its
 * Id, so finding one by Id is a plain array access. Each variable is handed the registry when it
 * is constructed and enters itself there, which makes the table order the order of lookup by name.
 * The array owns the objects and the registry keeps bare pointers to them, so the registry has to
 * be emptied before the variables go.
 */
#include "machining/mcPP_PostVariables.h"

#include <cassert>

namespace {
// Both text and lines become a string variable; lines differs only in the last constructor
// argument, which is then true.
enum class Kind { number, text, lines };

struct VariableDefinition {
    mcPP_PostVariables::Id id;
    const char* name;
    Kind kind;
    const char* shortNameOrFormat; // short name of a text, default format of a number
};

using V = mcPP_PostVariables;
// Rows stand in the order of the Id enum, because the constructor uses the row index as the array
// index: a new variable needs its enum entry and its row at the same position. A number field of
// 1.3 means a least width of 1 and three decimals, so 12.5 is written 12.500; with 1.0 there are
// no decimals and 1200 stays 1200.
constexpr VariableDefinition kVariables[] = {
    {V::LINE_ENDING, "LINE_ENDING", Kind::text, "LINE_ENDING"},
    {V::SUBSTITUTE, "SUBSTITUTE", Kind::text, "SUBSTITUTE"},
    {V::SPINDLE_SPEED, "SPINDLE_SPEED", Kind::number, "[S|A||1.0]"},
    {V::PLUNGE_RATE, "PLUNGE_RATE", Kind::number, "[FP|A||1.0]"},
    {V::FEED_RATE, "FEED_RATE", Kind::number, "[F|A||1.0]"},
    {V::CUT_RATE, "CUT_RATE", Kind::number, "[FC|A||1.0]"},
    {V::LINE_NUMBER, "LINE_NUMBER", Kind::number, "[N|A||1.0]"},
    {V::X_POSITION, "X_POSITION", Kind::number, "[X|A||1.3]"},
    {V::Y_POSITION, "Y_POSITION", Kind::number, "[Y|A||1.3]"},
    {V::Z_POSITION, "Z_POSITION", Kind::number, "[Z|A||1.3]"},
    {V::X_HOME_POSITION, "X_HOME_POSITION", Kind::number, "[XH|A||1.3]"},
    {V::Y_HOME_POSITION, "Y_HOME_POSITION", Kind::number, "[YH|A||1.3]"},
    {V::Z_HOME_POSITION, "Z_HOME_POSITION", Kind::number, "[ZH|A||1.3]"},
    {V::SAFE_Z_HEIGHT, "SAFE_Z_HEIGHT", Kind::number, "[SAFEZ|A||1.3]"},
    {V::X_MIN, "X_MIN", Kind::number, "[XMIN|A||1.3]"},
    {V::Y_MIN, "Y_MIN", Kind::number, "[YMIN|A||1.3]"},
    {V::Z_MIN, "Z_MIN", Kind::number, "[ZMIN|A||1.3]"},
    {V::X_MAX, "X_MAX", Kind::number, "[XMAX|A||1.3]"},
    {V::Y_MAX, "Y_MAX", Kind::number, "[YMAX|A||1.3]"},
    {V::Z_MAX, "Z_MAX", Kind::number, "[ZMAX|A||1.3]"},
    {V::X_LENGTH, "X_LENGTH", Kind::number, "[XLENGTH|A||1.3]"},
    {V::Y_LENGTH, "Y_LENGTH", Kind::number, "[YLENGTH|A||1.3]"},
    {V::Z_LENGTH, "Z_LENGTH", Kind::number, "[ZLENGTH|A||1.3]"},
    {V::WRAP_DIAMETER, "WRAP_DIAMETER", Kind::number, "[WRAP_DIA|A||1.3]"},
    {V::Z_ORIGIN, "Z_ORIGIN", Kind::text, "Z_ORIGIN"},
    {V::XY_ORIGIN, "XY_ORIGIN", Kind::text, "XY_ORIGIN"},
    {V::X_ORIGIN_POS, "X_ORIGIN_POS", Kind::number, "[X_ORIGIN_POS|A||1.3]"},
    {V::Y_ORIGIN_POS, "Y_ORIGIN_POS", Kind::number, "[Y_ORIGIN_POS|A||1.3]"},
    {V::TOOL_NUMBER, "TOOL_NUMBER", Kind::number, "[T|A||1.0]"},
    {V::PREVIOUS_TOOL_NUMBER, "PREVIOUS_TOOL_NUMBER", Kind::number, "[TP|A||1.0]"},
    {V::TOOL_NAME, "TOOL_NAME", Kind::text, "TOOLNAME"},
    {V::TOOLPATH_NAME, "TOOLPATH_NAME", Kind::text, "TOOLPATH_NAME"},
    {V::TOOLPATH_PATHNAME, "TOOLPATH_PATHNAME", Kind::text, "PATHNAME"},
    {V::TOOLPATH_FILENAME, "TOOLPATH_FILENAME", Kind::text, "TP_FILENAME"},
    {V::TOOLPATH_DIR, "TOOLPATH_DIR", Kind::text, "TP_DIR"},
    {V::TOOLPATH_EXTENSION, "TOOLPATH_EXTENSION", Kind::text, "TP_EXT"},
    {V::FILE_NAME, "FILE_NAME", Kind::text, "FILE_NAME"},
    {V::FILE_PATHNAME, "FILE_PATHNAME", Kind::text, "FILE_PATHNAME"},
    {V::FILE_NOTES, "FILE_NOTES", Kind::lines, "FILE_NOTES"},
    {V::TOOLPATH_NOTES, "TOOLPATH_NOTES", Kind::lines, "TOOLPATH_NOTES"},
    {V::TOOL_NOTES, "TOOL_NOTES", Kind::lines, "TOOL_NOTES"},
    {V::TOOLS_USED, "TOOLS_USED", Kind::lines, "TOOLS_USED"},
    {V::TOOLPATHS_OUTPUT, "TOOLPATHS_OUTPUT", Kind::lines, "TOOLPATHS_OUTPUT"},
    {V::TIME, "TIME", Kind::text, "TIME"},
    {V::DATE, "DATE", Kind::text, "DATE"},
    {V::POST_NAME, "POST_NAME", Kind::text, "POST_NAME"},
    {V::UNITS, "UNITS", Kind::text, "UNITS"},
    {V::ARC_START_X_POSITION, "ARC_START_X_POSITION", Kind::number, "[ArcStartX|A||1.3]"},
    {V::ARC_START_Y_POSITION, "ARC_START_Y_POSITION", Kind::number, "[ArcStartY|A||1.3]"},
    {V::ARC_MID_X_POSITION, "ARC_MID_X_POSITION", Kind::number, "[ArcMidX|A||1.3]"},
    {V::ARC_MID_Y_POSITION, "ARC_MID_Y_POSITION", Kind::number, "[ArcMidY|A||1.3]"},
    {V::ARC_MID_X_INC_POSITION, "ARC_MID_X_INC_POSITION", Kind::number, "[ArcMidXI|A||1.3]"},
    {V::ARC_MID_Y_INC_POSITION, "ARC_MID_Y_INC_POSITION", Kind::number, "[ArcMidYI|A||1.3]"},
    {V::ARC_CENTRE_I_INC_POSITION, "ARC_CENTRE_I_INC_POSITION", Kind::number, "[I|A||1.3]"},
    {V::ARC_CENTRE_J_INC_POSITION, "ARC_CENTRE_J_INC_POSITION", Kind::number, "[J|A||1.3]"},
    {V::ARC_CENTRE_I_ABS_POSITION, "ARC_CENTRE_I_ABS_POSITION", Kind::number, "[IA|A||1.3]"},
    {V::ARC_CENTRE_J_ABS_POSITION, "ARC_CENTRE_J_ABS_POSITION", Kind::number, "[JA|A||1.3]"},
    {V::ARC_RADIUS, "ARC_RADIUS", Kind::number, "[Radius|A||1.3]"},
    {V::ARC_ANGLE, "ARC_ANGLE", Kind::number, "[Angle|A||1.3]"},
    {V::A_POSITION, "A_POSITION", Kind::number, "[A|A||1.3]"},
    {V::A_HOME_POSITION, "A_HOME_POSITION", Kind::number, "[AH|A||1.3]"},
};
// Catches a row added or dropped without its enum entry. Two swapped rows pass here and are left
// to the assert in the constructor.
static_assert(std::size(kVariables) == size_t(V::kCount));
} // namespace

mcPP_PostVariables::mcPP_PostVariables() {
    for (size_t i = 0; i < std::size(kVariables); ++i) {
        const VariableDefinition& definition = kVariables[i];
        // Access is by id alone, so a row out of place would hand out another variable under that
        // id. Checked only in builds with assertions.
        assert(size_t(definition.id) == i);
        if (definition.kind == Kind::number)
            m_variables[i] = std::make_unique<mcPP_MasterNumericVariable>(m_registry, definition.name,
                                                                          definition.shortNameOrFormat);
        else
            m_variables[i] = std::make_unique<mcPP_MasterStringVariable>(
                m_registry, definition.name, definition.shortNameOrFormat, definition.kind == Kind::lines);
    }
}

// The body runs before the members are destroyed, and m_variables goes before m_registry, being
// declared after it. Without this call the registry would for a while hold pointers to freed
// variables.
mcPP_PostVariables::~mcPP_PostVariables() {
    m_registry.Clear();
}

// The cast itself checks nothing at run time, so the id must be that of a text or lines row.
mcPP_MasterStringVariable& mcPP_PostVariables::Text(Id id) {
    assert(!Get(id).IsNumeric());
    return static_cast<mcPP_MasterStringVariable&>(Get(id));
}

// Reads the array directly because Get is not const.
const mcPP_MasterStringVariable& mcPP_PostVariables::Text(Id id) const {
    assert(!m_variables[size_t(id)]->IsNumeric());
    return static_cast<const mcPP_MasterStringVariable&>(*m_variables[size_t(id)]);
}

// An id given twice is marked twice, and an empty list does nothing. kCount is no variable and
// must not be passed.
void mcPP_PostVariables::MarkChanged(std::initializer_list<Id> ids) {
    for (Id id : ids)
        Get(id).MarkChanged();
}

void mcPP_PostVariables::ForgetWritten() {
    for (const std::unique_ptr<mcPP_MasterVariable>& variable : m_variables)
        variable->ForgetWritten();
}
