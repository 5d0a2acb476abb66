#pragma once
// The script classes a toolpath is made from, shared by the modules that define them and the
// toolpath creators: Tool (a cutter description with the cutter it builds), the position data
// and the parameter records, each made in the calling script's job units.
#include "calc/calcDefaultPosData.h"
#include "machining/mcBallNoseTool.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcTool.h"
#include "machining/mcToolData.h"
#include "machining/mcToolpathPosData.h"
#include "machining/mcVBitTool.h"
#include "script/document/luaScriptJob.h"
#include "util/utUuid.h"

#include <memory>
#include <string>

inline constexpr double kLuaToolDefaultVBitAngleDeg = 90.0;
// A V-bit's included angle must lie strictly between these, degrees.
inline constexpr double kLuaToolLeastVBitAngleDeg = 0.0;
inline constexpr double kLuaToolLargestVBitAngleDeg = 179.0;
// Types a named tool may take; anything else is an end mill.
inline constexpr int kLuaToolLastType = 12;

// A tool a script fills in; CreateTool builds its cutter.
class luaTool : public mcToolData {
public:
    luaTool(lua_State* L, const std::string& name, int type) {
        InMM = luaScriptJob(L).InMM();
        utUuidCreate(&m_id);
        if (name.empty())
            return;
        m_type = (type < 0 || type > kLuaToolLastType) ? END_MILL : type;
        SetName(name.c_str());
        m_vbitAngleDeg = kLuaToolDefaultVBitAngleDeg;
    }

    bool CreateTool() {
        if (m_cutter) {
            m_cutter.reset();
            utUuidCreate(&m_id);
        }
        if (!(ToolDia > 0.0))
            return false;
        std::unique_ptr<mcTool> cutter;
        switch (m_type) {
        case BALL_NOSE:
            cutter = std::make_unique<mcBallNoseTool>(*this);
            break;
        case END_MILL:
            cutter = std::make_unique<mcEndMillTool>(*this);
            break;
        case VBIT:
            if (!(m_vbitAngleDeg > kLuaToolLeastVBitAngleDeg && m_vbitAngleDeg < kLuaToolLargestVBitAngleDeg))
                return false;
            cutter = std::make_unique<mcVBitTool>(m_vbitAngleDeg, *this);
            break;
        case THROUGH_DRILL:
            cutter = std::make_unique<mcDrillTool>(*this, m_vbitAngleDeg);
            break;
        default:
            return false;
        }
        if (!cutter->HasProfile())
            return false;
        cutter->SetId(m_id);
        m_cutter = std::move(cutter);
        return true;
    }

    // A tool the user picked: its data, id and type as the cutter has them, the cutter kept.
    explicit luaTool(std::unique_ptr<mcTool> cutter)
        : mcToolData(cutter->GetData()), m_id(cutter->GetId()), m_type(cutter->GetType()),
          m_vbitAngleDeg(cutter->GetType() == VBIT ? cutter->GetAngle() : kLuaToolDefaultVBitAngleDeg) {
        m_cutter = std::move(cutter);
    }

    // The cutter, built first when there is none yet; false when it cannot be built.
    bool EnsureCutter() { return m_cutter || CreateTool(); }

    int Type() const { return m_type; }
    const mcTool* Cutter() const { return m_cutter.get(); }
    double VBitAngleDeg() const { return m_vbitAngleDeg; }
    void SetVBitAngleDeg(double angleDeg) { m_vbitAngleDeg = angleDeg; }

private:
    GUID m_id;
    int m_type = BALL_NOSE;
    std::unique_ptr<mcTool> m_cutter;
    double m_vbitAngleDeg = 0.0;
};

// The program's default position data in the job's units when made.
class luaToolpathPosData : public mcToolpathPosData {
public:
    explicit luaToolpathPosData(lua_State* L)
        : mcToolpathPosData(GetDefaultToolpathPosData(luaScriptJob(L))) {}
};

// The script class of a program record: the record made in the calling script's job units.
template <class Record> class luaRecord : public Record {
public:
    explicit luaRecord(lua_State* L) : Record(luaScriptJob(L)) {}
};
