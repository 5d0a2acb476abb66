/*
 * Lays one copy of a template per data record onto rows and columns of plates, with a layer for
 * each sheet. Run checks the input, undoes its last result if that is still the newest step, and
 * stores the template as a snapshot. LayPlates reads a fresh copy for each record, has
 * PreparePlate fill in the variables, then moves it into place. The template id that PreparePlate
 * writes into each object lets MakeSheetToolpaths find a sheet's vectors for the copied toolpaths.
 */
#include "app/document/TolvanePlateLayout.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/umLayerUndoRedoState.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "cad/zeEntityGroup.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathAssociationData.h"
#include "machining/mcToolpathManager.h"
#include "machining/umToolpathCreateState.h"
#include "text/txtAutoLayoutData.h"
#include "text/txtBlock.h"
#include "text/txtVariable.h"
#include "util/utDiagnostics.h"
#include "util/utParameter.h"

#include <algorithm>

namespace {
constexpr int32_t kPlateLayoutUndoId = 471; // "Plate Layout"
constexpr unsigned kPlateMessageStyle = 0x80;

QString PlateHeading(const char* text) {
    return QStringLiteral("<h2><font color='maroon'>%1</font></h2><br><hr><br>")
        .arg(QString::fromLatin1(text));
}
} // namespace

TolvanePlateLayout::TolvanePlateLayout(TolvaneCadDoc& document, utDiagnosticSink& sink)
    : m_document(document), m_sink(sink) {}

// LayPlates finds the layers of an earlier run by this name alone, so a changed wording would
// leave layers laid before untouched.
QString TolvanePlateLayout::SheetLayerName(int sheet) {
    return QStringLiteral("Sheet %1").arg(sheet);
}

void TolvanePlateLayout::Report(const char* messageId, const QString& text) {
    m_sink.Report({messageId, {}, text, kPlateMessageStyle});
}

// The result has to be read together with changed. False means leave the block as it is; true with
// a block means put that one in its place; true with null means the filled text is blank and the
// block goes. A text Room !!No!! with the value 12 becomes Room 12.
std::unique_ptr<txtBlock> TolvanePlateLayout::SubstituteVariables(const txtBlock& block, int record,
                                                                  const plTextData& data,
                                                                  txtVariableList& variables, bool& changed) {
    changed = false;
    if (block.GetLineCount() == 0 || !txtAutoLayoutData::HasAutoLayoutData(block))
        return nullptr;
    const utJobContext job = utJobContext::InUnits(m_document.IsJobInMM());
    txtAutoLayoutData layoutData;
    QString text;
    if (!layoutData.ReadFromObject(const_cast<txtBlock&>(block), text, job))
        return nullptr;
    // The layout data describes the text before its transform, and the new block is built from
    // this data, so the transform is worked into it. Merging both corners keeps min below max even
    // if a mirror swaps them.
    if (block.IsTransformed()) {
        const geMatrix3& m = block.GetTransform();
        if (layoutData.autoLayout) {
            geBox2 box;
            box.Merge(m * layoutData.textBox.min);
            box.Merge(m * layoutData.textBox.max);
            layoutData.textBox = box;
            layoutData.width = box.max.x - box.min.x;
            layoutData.height = box.max.y - box.min.y;
        } else {
            layoutData.textAnchor = m * layoutData.textAnchor;
        }
    }
    QString filled = text;
    for (int i = 0; i < variables.Count(); ++i) {
        txtVariable& variable = *variables.At(i);
        const QString pattern = QStringLiteral("!!%1!!").arg(variable.name);
        // Passing over variables that do not occur also keeps their counters from stepping.
        if (!filled.contains(pattern))
            continue;
        // Stays empty for a variable with neither a column nor a counter, which removes the
        // pattern from the text.
        QString value;
        if (variable.assignedColumn >= 0) {
            variable.SetValueText(data.GetField(record, variable.assignedColumn));
            value = variable.value;
        } else if (variable.type == kTxtVariableCounter) {
            // Formatted before the step, so the first block to use the counter shows its starting
            // value. One call steps it once, however often the pattern occurs in the text.
            variable.FormatNumber(variable.currentValue);
            value = variable.value;
            variable.Increment();
        }
        filled.replace(pattern, value);
        changed = true;
    }
    if (!changed || filled.trimmed().isEmpty())
        return nullptr;
    txtCreateResult made = layoutData.CreateTextBlock(filled, job);
    if (!made.block) {
        Report("PlateTextFailed", QStringLiteral("Failed to create text"));
        // Reported as unchanged, so PreparePlate keeps the template's text instead of removing the
        // block.
        changed = false;
        return nullptr;
    }
    layoutData.WriteToObject(*made.block, filled, job);
    return std::move(made.block);
}

void TolvanePlateLayout::PreparePlate(gxCadObjectList& copy, int record, const plTextData& data,
                                      txtVariableList* variables) {
    for (gxCadObjectPosition pos = copy.GetHeadPosition(); pos;) {
        const gxCadObjectPosition at = pos;
        gxCadObject* object = copy.GetNext(pos);
        // Written while the object still has the template's id; LayPlates gives out new ids
        // afterwards, and this entry is then the link back.
        object->SetUUID(QString::fromLatin1(kPlTemplateUuidKey), object->GetId());
        auto* block = dynamic_cast<txtBlock*>(object);
        if (!block || !variables || variables->Count() == 0)
            continue;
        bool changed = false;
        std::unique_ptr<txtBlock> filled = SubstituteVariables(*block, record, data, *variables, changed);
        if (!changed)
            continue;
        if (filled) {
            // The new block takes over both ids, and SetAt hands back the old block for deletion,
            // so all that is needed from it must be copied first.
            filled->SetUUID(QString::fromLatin1(kPlTemplateUuidKey), block->GetId());
            filled->SetId(block->GetId());
            filled->CopyAttributes(block);
            delete copy.SetAt(at, filled.release());
        } else {
            // The whole text was empty fields: the plate has no such block.
            delete copy.RemoveAt(at);
        }
    }
}

TolvanePlateOutcome TolvanePlateLayout::Run(const std::vector<gxCadObject*>& plateTemplate,
                                            const plPlateLayout& layout, int platesX, int platesY,
                                            const plTextData& data, txtVariableList* variables,
                                            const TolvanePlateToolpaths* toolpaths) {
    const QString noData = PlateHeading("No data entered for plates ...") +
                           QStringLiteral("\nAt least one line of data must be entered to create plates.\n");
    const int records = data.GetNumRecords();
    if (records < 1) {
        Report("PlateNoData", noData);
        return TolvanePlateOutcome::NoData;
    }
    if (platesX < 1 || platesY < 1) {
        Report("PlateNoPlatesFit",
               QStringLiteral("Not one plate fits the sheet %1: check the sheet size, the "
                              "margins and the plate size.")
                   .arg(platesX < 1 ? QStringLiteral("across") : QStringLiteral("upwards")));
        return TolvanePlateOutcome::NoPlatesFit;
    }
    gxCadLayerManager* layers = m_document.GetLayerManager();
    if (!layers)
        return TolvanePlateOutcome::Stopped;
    // Undone only while the last run is still the newest step; after other edits its plates are
    // left to the clean-up in LayPlates.
    if (m_platesCreated) {
        UUID newest{};
        if (m_document.GetLastUndoStateId(newest) && newest == m_lastRun)
            m_document.OnEditUndo(0);
        m_platesCreated = false;
    }
    gxCadObjectList templateList(false);
    geBox2 box;
    for (gxCadObject* object : plateTemplate) {
        if (!object || dynamic_cast<gxCadToolpathOutline*>(object))
            continue;
        templateList.AddTail(object);
        // An object without a valid box is still copied but does not count towards the size of the
        // template.
        const geBox2 objectBox = object->GetBoundingBox();
        if (!objectBox.IsInvalid())
            box.Merge(objectBox);
    }
    if (templateList.IsEmpty() || box.IsInvalid()) {
        Report("PlateNoData", noData);
        return TolvanePlateOutcome::NoTemplate;
    }
    // Makes each run count from the start again instead of going on from the last one.
    if (variables) {
        for (int i = 0; i < variables->Count(); ++i)
            variables->At(i)->ResetCounter();
    }
    // Taken once and read again for each record, so every plate starts from the unfilled template.
    const std::unique_ptr<QByteArray> snapshot = umVectorUndoRedoState::Snapshot(&templateList);
    if (!snapshot)
        return TolvanePlateOutcome::Stopped;
    TolvanePlateOutcome outcome;
    {
        // The inner block ends the batch before the newest undo id is read, as the next run
        // compares that id.
        umUndoBatch batch(m_document.GetUndoManager(), kPlateLayoutUndoId);
        outcome =
            LayPlates(templateList, *snapshot, box, layout, platesX, platesY, data, variables, toolpaths);
    }
    if (outcome == TolvanePlateOutcome::Laid) {
        m_platesCreated = true;
        m_document.GetLastUndoStateId(m_lastRun);
    }
    m_document.RedrawDrawingView(true);
    return outcome;
}

// Makes one copy of each associated toolpath for a sheet, tied to that sheet's own vectors. It may
// run only when all plates of the sheet are laid, as it searches the whole layer. A toolpath with
// two template vectors gets twelve on a sheet of six plates.
bool TolvanePlateLayout::MakeSheetToolpaths(const gxCadLayer& layer, int sheet,
                                            const mcToolpathAssociationList& associations,
                                            const TolvanePlateToolpaths& toolpaths, std::vector<GUID>& made) {
    mcToolpathManager& manager = *toolpaths.manager;
    const QString key = QString::fromLatin1(kPlTemplateUuidKey);
    for (int i = 0; i < associations.GetCount(); ++i) {
        const mcToolpathAssociationData& association = *associations.GetAt(i);
        const mcToolpath* source = association.GetToolpath();
        if (!source->GetEntityGroup() || source->GetEntityGroup()->GetCount() == 0)
            return false;
        m_document.ClearSelection();
        auto vectors = std::make_unique<zeEntityGroup>();
        for (const GUID& templateId : association.GetObjectIds()) {
            for (const gxCadObject* object : layer.Objects()) {
                // An object without a template id ends the work for this sheet; copies made up to
                // then stay in made.
                if (!object->ParameterExists(key, UTP_UUID))
                    return false;
                if (object->GetUUID(key, UUID{}) == templateId)
                    vectors->AddUuid(object->GetId());
            }
        }
        if (vectors->GetCount() == 0)
            return false;
        mcToolpathCopyOptions options;
        options.atEnd = true;
        options.uniqueNames = false;
        mcToolpath* copy = manager.CopyToolpath(source->GetId(), options);
        if (!copy)
            return false;
        copy->SetName(QStringLiteral("S%1 - %2").arg(sheet).arg(source->GetName()));
        copy->SetEntityGroup(std::move(vectors));
        made.push_back(copy->GetId());
        toolpaths.recalculate(*copy);
    }
    m_document.ClearSelection();
    return true;
}

// Run holds the undo batch open around this call, so each change made here only has to add its own
// state.
TolvanePlateOutcome TolvanePlateLayout::LayPlates(const gxCadObjectList& templateList,
                                                  const QByteArray& snapshot, const geBox2& box,
                                                  const plPlateLayout& layout, int platesX, int platesY,
                                                  const plTextData& data, txtVariableList* variables,
                                                  const TolvanePlateToolpaths* toolpaths) {
    gxCadLayerManager* layers = m_document.GetLayerManager();
    const int records = data.GetNumRecords();
    auto isTemplateObject = [&templateList](const gxCadObject* object) {
        return templateList.Find(object) ? true : false;
    };

    const geBox2 material = m_document.GetMaterialBox2D();
    const gePoint2 start(material.IsInvalid() ? 0.0 : material.min.x + layout.margins.left,
                         material.IsInvalid() ? 0.0 : material.min.y + layout.margins.bottom);
    // The plates are as large as the layout says (the counts that fit the sheet were worked out
    // with that size); without a plate size the template's own box is one plate.  The template
    // sits in the middle of its plate.
    const double boxWidth = box.max.x - box.min.x, boxHeight = box.max.y - box.min.y;
    const double plateWidth = layout.plateWidth > 0.0 ? layout.plateWidth : boxWidth;
    const double plateHeight = layout.plateHeight > 0.0 ? layout.plateHeight : boxHeight;
    // Distance from one plate's edge to the same edge of the next: 80 wide with a spacing of 5
    // puts the third column 170 from the first.
    const double stepX = plateWidth + layout.margins.xSpacing;
    const double stepY = plateHeight + layout.margins.ySpacing;
    // A template 60 wide in a plate 80 wide leaves 10 on either side.
    const geVector2 inPlate((plateWidth - boxWidth) / 2.0, (plateHeight - boxHeight) / 2.0);

    // The last run's sheet layers are emptied and removed, inside this step; template objects stay,
    // and so does a layer that holds one.
    for (int k = kPlSheetLayerCount; k >= 1; --k) {
        gxCadLayer* layer = layers->FindLayerByName(SheetLayerName(k));
        if (!layer)
            continue;
        gxCadObjectList leaving(false);
        bool holdsTemplate = false;
        for (gxCadObject* object : layer->Objects()) {
            if (isTemplateObject(object))
                holdsTemplate = true;
            else
                leaving.AddTail(object);
        }
        if (!leaving.IsEmpty())
            m_document.AddUndoState(
                std::make_unique<umVectorDeleteState>(kPlateLayoutUndoId, &m_document, leaving));
        // Checked after the objects have left; the last remaining layer is kept even when empty.
        if (!holdsTemplate && layer->Objects().empty() && layers->Layers().size() > 1) {
            m_document.AddUndoState(std::make_unique<umLayerDeleteState>(kPlateLayoutUndoId, layer, layers));
            layers->RemoveLayer(layer);
        }
    }

    // The toolpaths made from template vectors, one per toolpath group.
    mcToolpathAssociationList associations;
    std::vector<GUID> existing;
    // Both are needed, since MakeSheetToolpaths uses the manager and calls recalculate for each
    // copy.
    const bool withToolpaths = toolpaths && toolpaths->manager && toolpaths->recalculate;
    if (withToolpaths) {
        mcToolpathManager& manager = *toolpaths->manager;
        for (int i = 0; i < manager.GetCount(); ++i) {
            mcToolpath* toolpath = manager.GetToolpath(i);
            existing.push_back(toolpath->GetId());
            // A group already taken in is skipped, or its toolpaths would be copied once for every
            // member.
            if (toolpath->HasGroupId() && associations.IsInGroup(toolpath->GetGroupId()))
                continue;
            auto association = std::make_unique<mcToolpathAssociationData>(toolpath, templateList);
            if (!association->IsEmpty())
                associations.Append(std::move(association));
        }
    }
    std::vector<GUID> made;
    int column = 0, row = 0, sheet = 1;
    gxCadLayer* current = nullptr;
    gxCadLayer* first = nullptr;
    for (int r = 0; r < records; ++r) {
        // A sheet is opened only when a record needs it: with 3 by 2 plates, 12 records make two
        // layers and no empty third.
        if (!current) {
            current = layers->FindLayerByName(SheetLayerName(sheet));
            if (!current) {
                auto made = std::make_unique<gxCadLayer>(SheetLayerName(sheet));
                current = made.get();
                if (!layers->AddLayer(std::move(made), -1))
                    return TolvanePlateOutcome::Stopped;
                m_document.AddUndoState(std::make_unique<umLayerCreateState>(kUmCreateLayerId, current));
            }
            // AddObjects is told no layer, so the sheet's layer is made the active one first.
            layers->SetActiveLayer(current);
            current->SetVisible(false);
            current->NotifyChanged();
            if (!first)
                first = current;
        }
        const gePoint2 at(start.x + column * stepX, start.y + row * stepY);
        std::unique_ptr<gxCadObjectList> copy = umVectorUndoRedoState::ReadSnapshot(&snapshot);
        if (!copy)
            return TolvanePlateOutcome::Stopped;
        // Filled before it is moved, since new text blocks are made at the template's place and
        // must travel with the rest. A plate with nothing left on it still uses up its position.
        PreparePlate(*copy, r, data, variables);
        if (!copy->IsEmpty()) {
            // For a plate at x 100 with 10 on either side and a template starting at x 5, the
            // shift is 105.
            copy->Transform(
                TranslationMatrix2D(geVector2(at.x + inPlate.x - box.min.x, at.y + inPlate.y - box.min.y)));
            copy->CreateNewIds();
            // Lists the plate's objects before AddObjects, so the undo state does not depend on
            // what that call leaves in copy.
            gxCadObjectList added(false);
            for (gxCadObject* object : *copy)
                added.AddTail(object);
            if (!layers->AddObjects(copy.get(), false, false))
                return TolvanePlateOutcome::Stopped;
            m_document.AddUndoState(std::make_unique<umVectorCreateState>(kPlateLayoutUndoId, &added));
        }
        // Fills a row from left to right, then the next one up; after the last row the sheet is
        // finished and its toolpaths can be made.
        if (++column >= platesX) {
            column = 0;
            if (++row >= platesY) {
                row = 0;
                if (withToolpaths && associations.GetCount() > 0)
                    MakeSheetToolpaths(*current, sheet, associations, *toolpaths, made);
                current = nullptr;
                ++sheet;
            }
        }
    }
    // Covers a last sheet that is only partly filled; a full one has already been dealt with and
    // left current null.
    if (withToolpaths && current && associations.GetCount() > 0)
        MakeSheetToolpaths(*current, sheet, associations, *toolpaths, made);
    if (first) {
        // Every sheet was hidden as it was prepared; the first one shows.  The user's own layers
        // stay as they were, so the drawing does not vanish behind the plates.
        first->SetVisible(true);
        first->NotifyChanged();
        layers->SetActiveLayer(first);
    }
    if (withToolpaths && associations.GetCount() > 0) {
        mcToolpathManager& manager = *toolpaths->manager;
        for (const GUID& id : made) {
            if (const mcToolpath* copy = manager.FindToolpath(id))
                m_document.AddUndoState(
                    std::make_unique<umToolpathCreateState>(kPlateLayoutUndoId, copy, &manager));
        }
        // Only the first sheet's toolpaths show.
        manager.HideAllToolpaths();
        const mcToolpath* shown = nullptr;
        for (int i = 0; first && i < manager.GetCount(); ++i) {
            mcToolpath* toolpath = manager.GetToolpath(i);
            const zeEntityGroup* vectors = toolpath->GetEntityGroup();
            // All vectors of a copy come from one sheet's layer, so looking for the first one is
            // enough.
            if (!vectors || vectors->GetCount() == 0 || !first->Find(vectors->GetUuid(0)))
                continue;
            if (!shown)
                shown = toolpath;
            manager.SetToolpathVisible(toolpath->GetId(), true);
        }
        if (shown)
            manager.SetCurrentToolpath(shown);
    }
    return TolvanePlateOutcome::Laid;
}
