#pragma once
// The named variables every post-processor has, with their default formats, registered in the
// post-processor's own registry in a fixed order (the order decides which variable a short name
// finds when two share it).
#include "machining/mcPP_MasterNumericVariable.h"
#include "machining/mcPP_MasterStringVariable.h"
#include "machining/mcPP_VariableRegistry.h"

#include <array>
#include <cassert>
#include <initializer_list>
#include <memory>

class mcPP_PostVariables {
public:
    enum Id : int {
        LINE_ENDING,
        SUBSTITUTE,
        SPINDLE_SPEED,
        PLUNGE_RATE,
        FEED_RATE,
        CUT_RATE,
        LINE_NUMBER,
        X_POSITION,
        Y_POSITION,
        Z_POSITION,
        X_HOME_POSITION,
        Y_HOME_POSITION,
        Z_HOME_POSITION,
        SAFE_Z_HEIGHT,
        X_MIN,
        Y_MIN,
        Z_MIN,
        X_MAX,
        Y_MAX,
        Z_MAX,
        X_LENGTH,
        Y_LENGTH,
        Z_LENGTH,
        WRAP_DIAMETER,
        Z_ORIGIN,
        XY_ORIGIN,
        X_ORIGIN_POS,
        Y_ORIGIN_POS,
        TOOL_NUMBER,
        PREVIOUS_TOOL_NUMBER,
        TOOL_NAME,
        TOOLPATH_NAME,
        TOOLPATH_PATHNAME,
        TOOLPATH_FILENAME,
        TOOLPATH_DIR,
        TOOLPATH_EXTENSION,
        FILE_NAME,
        FILE_PATHNAME,
        FILE_NOTES,
        TOOLPATH_NOTES,
        TOOL_NOTES,
        TOOLS_USED,
        TOOLPATHS_OUTPUT,
        TIME,
        DATE,
        POST_NAME,
        UNITS,
        ARC_START_X_POSITION,
        ARC_START_Y_POSITION,
        ARC_MID_X_POSITION,
        ARC_MID_Y_POSITION,
        ARC_MID_X_INC_POSITION,
        ARC_MID_Y_INC_POSITION,
        ARC_CENTRE_I_INC_POSITION,
        ARC_CENTRE_J_INC_POSITION,
        ARC_CENTRE_I_ABS_POSITION,
        ARC_CENTRE_J_ABS_POSITION,
        ARC_RADIUS,
        ARC_ANGLE,
        A_POSITION,
        A_HOME_POSITION,
        kCount
    };

    mcPP_PostVariables();
    mcPP_PostVariables(const mcPP_PostVariables&) = delete;
    mcPP_PostVariables& operator=(const mcPP_PostVariables&) = delete;
    ~mcPP_PostVariables();

    mcPP_VariableRegistry& Registry() { return m_registry; }
    mcPP_MasterVariable& Get(Id id) { return *m_variables[size_t(id)]; }
    // The variable as its kind; asking for the wrong kind is a programming error.
    mcPP_MasterNumericVariable& Number(Id id) {
        assert(Get(id).IsNumeric());
        return static_cast<mcPP_MasterNumericVariable&>(Get(id));
    }
    mcPP_MasterStringVariable& Text(Id id);
    const mcPP_MasterStringVariable& Text(Id id) const;

    void MarkChanged(std::initializer_list<Id> ids);
    // Every variable counts as never written: the start of an output file.
    void ForgetWritten();

private:
    mcPP_VariableRegistry m_registry;
    std::array<std::unique_ptr<mcPP_MasterVariable>, kCount> m_variables;
};
