#include "forms/toolpath/uiStrategyFormTable.h"

#include "calc/calcDefaultToolFile.h"
#include "machining/mcTool.h"

const uiStrategyFormTraits kDrillFormTraits{
    .settingsSection = "uiDrillForm",
    .defaultToolFile = kCalcDrillingToolFile,
    .nameTemplateId = 356,
    .nameFallback = "Drill %d",
    .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL,
                  THROUGH_DRILL},
    .keepsCutDepth = true,
};

const uiStrategyFormTraits kBevelCarveFormTraits{
    .settingsSection = "uiBevelCarveForm",
    .defaultToolFile = "BevelCarving.default",
    .nameTemplateId = 702,
    .nameFallback = "Prism Carve %d",
    .toolTypes = {VBIT},
    .keepsCutDepth = true,
};

const uiStrategyFormTraits kFlutingFormTraits{
    .settingsSection = "uiFlutingForm",
    .defaultToolFile = "Fluting.default",
    .nameTemplateId = 705,
    .nameFallback = "Fluting %d",
    .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL},
    .keepsCutDepth = true,
};

// The texture's strokes go where the area asks, not in an order of the vectors.
const uiStrategyFormTraits kTextureFormTraits{
    .settingsSection = "uiTextureForm",
    .defaultToolFile = "Texture.default",
    .nameTemplateId = 332,
    .nameFallback = "Texture %d",
    .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL,
                  RADIUSED_FLAT_ENGRAVING},
    .ordersVectors = false,
};

// The 3D forms keep their tool's controls apart from the usual ones, and no vector order.
const uiStrategyFormTraits kRoughMachineFormTraits{
    .settingsSection = "uiRoughMachineForm",
    .defaultToolFile = kCalcRoughMachineToolFile,
    .nameTemplateId = 574,
    .nameFallback = "3D Roughing %d",
    .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL},
    .ordersVectors = false,
    .toolIds = {.label = 1499, .name = 1498, .select = 1496, .edit = 1497},
};

const uiStrategyFormTraits kFinishMachineFormTraits{
    .settingsSection = "uiFinishMachineForm",
    .defaultToolFile = kCalcFinishMachineToolFile,
    .nameTemplateId = 573,
    .nameFallback = "3D Finish %d ", // the trailing blank is the name's
    .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL},
    .ordersVectors = false,
    .toolIds = {.select = 1496, .edit = 1497},
    .keepsCutDepth = true,
};

// A larger clearing tool (end mill or engraving tool) beside the pocket or carving tool.
namespace {
const std::vector<int> kClearingToolTypes{END_MILL, ENGRAVING};

const uiStrategySecondTool kPocketClearanceTool{
    .use = kIdPocketUseClearTool,
    .name = kIdPocketClearToolName,
    .select = kIdPocketSelectClearTool,
    .edit = kIdPocketEditClearTool,
    .toolTypes = kClearingToolTypes,
};

const uiStrategySecondTool kGravixFlatTool{
    .use = kIdGravixUseFlatTool,
    .name = kIdGravixFlatToolName,
    .select = kIdGravixSelectFlatTool,
    .edit = kIdGravixEditFlatTool,
    .toolTypes = kClearingToolTypes,
};

// The profile keeps its order settings in its record set, beside its ramps and leads.
uiStrategyFormTraits ProfileTraits(unsigned nameTemplateId) {
    return {
        .settingsSection = "uiProfileMachineForm",
        .defaultToolFile = kCalcProfileToolFile,
        .nameTemplateId = nameTemplateId,
        .nameFallback = "Profile %d",
        .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL},
        .ordersVectors = false,
        .keepsCutDepth = true,
    };
}

uiStrategyFormTraits PocketTraits(unsigned nameTemplateId) {
    return {
        .settingsSection = "uiPocketMachineForm",
        .defaultToolFile = kCalcPocketToolFile,
        .nameTemplateId = nameTemplateId,
        .nameFallback = "Pocket %d",
        .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL},
        .secondTool = &kPocketClearanceTool,
        .toolLayout = calcDefaultToolLayout::Pocket,
        .keepsCutDepth = true,
    };
}
} // namespace

// Both pocket modes keep one settings section and one file of default tools.
const uiStrategyFormTraits kPocketFormTraits = PocketTraits(353);
const uiStrategyFormTraits kPocketInlayFormTraits = PocketTraits(692);

// The carving keeps no default tools.
const uiStrategyFormTraits kGravixFormTraits{
    .settingsSection = "uiGravixForm",
    .defaultToolFile = nullptr,
    .nameTemplateId = 122,
    .nameFallback = "Gravix %d",
    .toolTypes = {VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING},
    .secondTool = &kGravixFlatTool,
};

// The four modes keep one settings section and one default tool.
const uiStrategyFormTraits kProfileFormTraits[4] = {ProfileTraits(354), ProfileTraits(694),
                                                    ProfileTraits(697), ProfileTraits(695)};
