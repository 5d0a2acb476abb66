/*
 * Adds a version number to the base toolpath's archive form and, before editing, writes the
 * parameters that select the carving form and clear its flat-area settings.
 */
#include "machining/mcGravixToolpath.h"

#include "platform/Archive.h"

GX_IMPLEMENT_SERIAL(mcGravixToolpath, mcToolpath, 1)

mcGravixToolpath::mcGravixToolpath() = default;

mcGravixToolpath::~mcGravixToolpath() = default;

void mcGravixToolpath::Serialize(Archive& ar) {
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion;
        return;
    }
    // The base part has already been read when a wrong version throws, so the object is then
    // partly loaded.
    if (ar.Read<int32_t>() != kVersion)
        throw WrongVersionError("mcGravixToolpath::Serialize - wrong version");
}

void mcGravixToolpath::PrepareForEditing() {
    SetString(QStringLiteral("EditingDialog"), QString::fromLatin1(kMcGravixEditingDialog));
    SetString(QStringLiteral("ToolpathType"), QStringLiteral("GravixToolpath"));
    SetDouble(QStringLiteral("StartDepth"), 0.0);
    SetDouble(QStringLiteral("FlatDepth"), 0.0);
    SetBool(QStringLiteral("DoFlatBottom"), false);
    SetBool(QStringLiteral("UseAreaClearTool"), false);
}

bool mcGravixToolpath::Edit(gxCadDocument*) {
    PrepareForEditing();
    return false;
}
