#pragma once
// The toolpath of a V-bit carving as older projects store it: the base toolpath's moves and
// records and nothing of its own.  Editing it reopens the V-carving form: Edit marks it with that
// form's name and resets the flat-area settings, and the editing code opens the form it names.
//
// Archive form (class "mcGravixToolpath", schema 1): the toolpath's, then int32 version (1);
// any other version is refused.
#include "machining/mcToolpath.h"

inline constexpr const char* kMcGravixEditingDialog = "GravixFlatToolpathDialog";

class mcGravixToolpath : public mcToolpath {
    GX_DECLARE_SERIAL(mcGravixToolpath)
public:
    static constexpr int32_t kVersion = 1;

    mcGravixToolpath();
    ~mcGravixToolpath() override;

    void Serialize(Archive& ar) override;
    // Sets "EditingDialog" to the V-carving form, "ToolpathType" to "GravixToolpath", and
    // "StartDepth", "FlatDepth", "DoFlatBottom" and "UseAreaClearTool" to 0 and false, whatever
    // they held, at every edit.
    void PrepareForEditing() override;
    // The same; false: the form is opened by the caller, from the name.
    bool Edit(gxCadDocument* document) override;
};
