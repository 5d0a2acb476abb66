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
};

const uiStrategyFormTraits kBevelCarveFormTraits{
    .settingsSection = "uiBevelCarveForm",
    .defaultToolFile = "BevelCarving.default",
    .nameTemplateId = 702,
    .nameFallback = "Prism Carve %d",
    .toolTypes = {VBIT},
};

const uiStrategyFormTraits kFlutingFormTraits{
    .settingsSection = "uiFlutingForm",
    .defaultToolFile = "Fluting.default",
    .nameTemplateId = 705,
    .nameFallback = "Fluting %d",
    .toolTypes = {END_MILL, RADIUSED_END_MILL, VBIT, BALL_NOSE, ENGRAVING, RADIUSED_ENGRAVING, FORM_TOOL},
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
