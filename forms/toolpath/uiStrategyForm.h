#pragma once
// The skeleton of the toolpath strategy forms (drilling, prism carving, fluting, texture, 3D
// roughing and finishing, pocket, V-carving): what they have alike around their own controls.  A
// form names once, in uiStrategyFormTraits (their table is uiStrategyFormTable.h), its settings
// section, default-tool file, toolpath name, tool types and tool controls, and a second tool where
// it has one, and gives the labels that show its units.  The skeleton makes the shared blocks
// (cutting depths, tool choices, vector order, safe Z and home, 3D projection, name), exchanges
// their fields with the record, loads and saves the settings and default tools around the form's
// own, and fills a calculation request's common part.  The form keeps its own controls, fields and
// settings.
#include "calc/calcCutter.h"
#include "calc/calcDefaultToolFile.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiStrategyFormIds.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "geometry/mcSequencingData.h"
#include "machining/mcToolpathPosData.h"
#include "util/utJobContext.h"

#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class mcToolpathManager;
class QGridLayout;
class calcFormSettings;
class mcMaterialBlock;
class utDiagnosticSink;

// The toolpath's stored "ToolpathType" ("AreaClearToolpath" for a second tool's clearing).
QString uiToolpathType(mcToolpath& toolpath);
// Another member of the toolpath's group that `matches`; null without a group or a match.
mcToolpath* uiToolpathGroupMember(const mcToolpath& toolpath, mcToolpathManager& toolpaths,
                                  const std::function<bool(mcToolpath&)>& matches);

// The controls of a form's tool: its label, name, "Select ..." and "Edit ...".
struct uiStrategyToolIds {
    int label = kIdStrategyToolLabel;
    int name = kIdToolName;
    int select = kIdSelectTool;
    int edit = kIdEditTool;
};

// A second tool beside the form's first (a larger clearing tool): the check box that asks for it,
// its name, "Select ..." and "Edit ...", and what they offer.
struct uiStrategySecondTool {
    int use;
    int name;
    int select;
    int edit;
    std::vector<int> toolTypes;
};

// What a strategy form names once.
struct uiStrategyFormTraits {
    const char* settingsSection; // the form's settings ("uiDrillForm")
    const char* defaultToolFile; // the tools of its last calculation ("Drilling.default"); null: none
    unsigned nameTemplateId;     // a new toolpath's name, numbered ("Drill %d")
    const char* nameFallback;    // the same without the text
    std::vector<int> toolTypes;  // what "Select ..." and "Edit ..." offer
    bool ordersVectors = true;   // the form keeps order settings for its toolpaths
    uiStrategyToolIds toolIds{};
    const uiStrategySecondTool* secondTool = nullptr;
    calcDefaultToolLayout toolLayout = calcDefaultToolLayout::OneTool; // of the default-tool file
    bool keepsCutDepth = false; // the settings keep the cut depth ("CutDepth", a length)
};

// The start and cut depths as taken from their fields, before the record takes them.
struct uiStrategyDepths {
    double start = 0.0;
    double cut = 0.0;
};

// The record-independent half of the skeleton.
class uiStrategyFormBase : public uiMachiningTemplateDialog {
public:
    // Loads the settings for a new toolpath, then shows the record, the units and the controls.
    bool OnInitDialog() override;
    // The base's controls, the tool's and the form's own; true when Calculate may run.
    bool UpdateControls() override;
    // The tools' notes for their name labels.
    QString GetToolTipText(int controlId) const override;

    // The second tool (null when none or the form has no second tool).
    const mcTool* SecondTool() const { return m_secondTool.get(); }
    void UseSecondTool(std::unique_ptr<mcTool> tool);
    // "Select ..." / "Edit ..." of the second tool: the tool database dialog limited to its types;
    // Edit needs a second tool.  True when the second tool was replaced.
    bool ChooseSecondTool(bool edit);

protected:
    // `traits` outlive the form; `unitLabels` are the labels that show the job's units.
    uiStrategyFormBase(TolvaneFormHost& host, bool showGroupBoxes, const uiStrategyFormTraits& traits,
                       std::vector<int> unitLabels);

    // The form's own part of UpdateControls; false keeps Calculate from running.
    virtual bool UpdateOwnControls() { return true; }
    // Whether the second tool takes part, as the controls stand; by default its check box.
    virtual bool SecondToolWanted() const;
    // Whether the form starts from its stored settings: by default for a new toolpath.
    virtual bool LoadsSettings() const;
    // After the settings of a new toolpath are loaded, before the record is shown.
    virtual void PrepareRecord() {}

    // The shared blocks, each adding its rows to `grid` from `row` on.
    // "Cutting Depths": the start depth and the cut depth, the latter under `cutDepthText`.
    void AddCuttingDepths(QGridLayout& grid, int& row, const QString& cutDepthText);
    // The tool's label (`toolText`, bold unless `plainLabel`), its name, "Select ..." and "Edit ...".
    void AddToolChoice(QGridLayout& grid, int& row, const QString& toolText, bool plainLabel = false);
    // The second tool's check box `use` (the form's own look), its name, "Select ..." and "Edit ...".
    void AddSecondToolChoice(QGridLayout& grid, int& row, QAbstractButton* use);
    void AddSelectionOrder(QGridLayout& grid, int& row);
    void AddPositionTexts(QGridLayout& grid, int& row);
    void AddProjection(QGridLayout& grid, int& row, int projectionId);
    void AddName(QGridLayout& grid, int& row);

    // The start depth and, when `withCut`, the cut depth from their fields; false when one was
    // refused (with its message).
    bool TakeDepths(uiStrategyDepths& depths, bool withCut);

    calcFormSettings Settings() const;
    // The record's shared settings (the cut depth where the form keeps it), before the form's own.
    virtual void LoadSharedSettings(const calcFormSettings& settings) = 0;
    virtual void SaveSharedSettings(const calcFormSettings& settings) const = 0;
    // The form's own settings, read for a new toolpath before the position data and the tool.
    virtual void LoadOwnSettings(const calcFormSettings& settings) = 0;
    // The form's own settings after a successful calculation, before its tool.
    virtual void SaveOwnSettings(const calcFormSettings& settings) = 0;
    void SaveSettings() final;

    // Options of a calculation from the selection for the record's toolpath.
    uiSelectionCalculationOptions SelectionOptions(bool interactive) const;
    // The form's toolpath made from the open job's selection by `calculate`, under `options`
    // (SelectionOptions and the form's own).
    mcToolpath* CalculateFromSelection(const uiSelectionCalculationOptions& options,
                                       const uiCalculateToolpaths& calculate);
    // The second tool is there and its cutting data pass their check (which tells the user).
    bool CheckSecondTool() const;

    const uiStrategyFormTraits& Traits() const { return m_traits; }

    // The shared fields' controls; a control id of 0 stands for none.
    void SetLength(int editId, double value, bool inMM);
    void SetChecked(int buttonId, bool checked);
    void SetText(int editId, const QString& text);
    bool IsChecked(int buttonId) const;
    QString NameText() const;
    bool HasPositionTexts() const;
    static double ReadCutDepth(const calcFormSettings& settings);
    static void WriteCutDepth(const calcFormSettings& settings, double cutDepth);
    // What a calculation request takes from the application.
    const mcMaterialBlock* JobBlock() const;
    utDiagnosticSink* Diagnostics() const;
    std::optional<mcCutter> ResolveCutter() const;

    utJobContext m_job;
    mcToolpathPosData m_posData{utJobContext::FromApp()}; // the form edits it in the open job

private:
    void LoadSettings();

    const uiStrategyFormTraits& m_traits;
    std::vector<int> m_unitLabels;
    std::unique_ptr<mcTool> m_secondTool;
};

// The record's half: `Form` is the strategy form itself, `RecordT` its parameter record.
template <class Form, class RecordT> class uiStrategyForm : public uiStrategyFormBase {
public:
    const RecordT& Record() const { return m_record; }
    const mcSequencingData& Sequencing() const { return m_sequencing; }
    // The numbers of the form's new toolpath names.
    static uiToolpathNameCounter& NameCounter() {
        static uiToolpathNameCounter counter;
        return counter;
    }

    // The form's tool, measured at the record's cut depth.
    mcTool* GetSelectorTool(double* cutDepth) override {
        if constexpr (requires { Fields().CutDepth; }) {
            if (cutDepth)
                *cutDepth = Fields().CutDepth;
        }
        return CurrentTool();
    }
    // Editing a stored toolpath: its record, order settings, name and a copy of its tool; its
    // vectors are selected again.  False without a tool.
    bool LoadFromToolpath(mcToolpath* toolpath) {
        return LoadRecordFromToolpath(toolpath, m_record, Traits().ordersVectors ? &m_sequencing : nullptr);
    }

protected:
    uiStrategyForm(TolvaneFormHost& host, bool showGroupBoxes, const uiStrategyFormTraits& traits,
                   std::vector<int> unitLabels)
        : uiStrategyFormBase(host, showGroupBoxes, traits, std::move(unitLabels)), m_record(m_job) {
        if (Traits().ordersVectors)
            m_sequencing.SetPreset(mcSequencingData::kPresetAll);
        Fields().Name = uiProposeToolpathName(NameCounter(), Traits().nameTemplateId, Traits().nameFallback);
    }

    GUID GetRecordToolpathId() const override { return Fields().ToolpathId; }
    void SetRecordToolpathId(const GUID& id) override { Fields().ToolpathId = id; }

    // The record that holds the shared fields: the form's record, or the main one of a set.
    auto& Fields() {
        if constexpr (requires { m_record.profile; })
            return m_record.profile;
        else
            return m_record;
    }
    const auto& Fields() const { return const_cast<uiStrategyForm*>(this)->Fields(); }
    // The order settings: the record set's own where it keeps them.
    mcSequencingData& OrderSettings() {
        if constexpr (requires { m_record.sequencing; })
            return m_record.sequencing;
        else
            return m_sequencing;
    }

    void LoadSharedSettings(const calcFormSettings& settings) final {
        if constexpr (requires { Fields().CutDepth; })
            if (Traits().keepsCutDepth)
                Fields().CutDepth = ReadCutDepth(settings);
    }
    void SaveSharedSettings(const calcFormSettings& settings) const final {
        if constexpr (requires { Fields().CutDepth; })
            if (Traits().keepsCutDepth)
                WriteCutDepth(settings, Fields().CutDepth);
    }

    // The shared fields on their controls: the depths, the vector order, the projection (on
    // `projectionId`, 0 for none), the name and the position texts where the form shows them.
    void ShowSharedFields(int projectionId) {
        const auto& fields = Fields();
        const bool inMM = m_job.InMM();
        SetLength(kIdStrategyStartDepth, fields.StartDepth, inMM);
        if constexpr (requires { Fields().CutDepth; })
            SetLength(kIdStrategyCutDepth, fields.CutDepth, inMM);
        if constexpr (requires { Fields().UseSelectionOrder; })
            SetChecked(kIdStrategySelectionOrder, fields.UseSelectionOrder);
        if constexpr (requires { Fields().ProjectToolpath; })
            SetChecked(projectionId, fields.ProjectToolpath);
        SetText(kIdStrategyName, fields.Name);
        if (HasPositionTexts())
            ShowPositionTexts(kIdStrategySafeZText, kIdStrategyHomeText, m_posData);
    }
    // The record takes the shared fields, the depths as taken by TakeDepths.
    void StoreSharedFields(const uiStrategyDepths& depths, int projectionId) {
        auto& fields = Fields();
        fields.StartDepth = std::abs(depths.start);
        if constexpr (requires { Fields().CutDepth; })
            fields.CutDepth = std::abs(depths.cut);
        if constexpr (requires { Fields().ProjectToolpath; })
            if (projectionId)
                fields.ProjectToolpath = IsChecked(projectionId);
        if constexpr (requires { Fields().UseSelectionOrder; }) {
            fields.UseSelectionOrder = IsChecked(kIdStrategySelectionOrder);
            uiApplySelectionOrder(m_sequencing, fields.UseSelectionOrder);
        }
        fields.Name = NameText();
    }

    // A request's common part: the job, its block, the diagnostics, the position data, the
    // resolved cutter, the record and, when the request takes them, the order settings.
    template <class Request> void FillRequest(Request& request) {
        FillJobRequest(request);
        request.record = &Fields();
        if constexpr (requires { request.sequencing; })
            request.sequencing = &OrderSettings();
    }
    // The driver's toolpath, named after the record, as the one the calculation made.
    template <class Result> std::vector<std::unique_ptr<mcToolpath>> Made(Result& result) const {
        std::vector<std::unique_ptr<mcToolpath>> made;
        if (result.toolpath) {
            result.toolpath->SetName(Fields().Name);
            made.push_back(std::move(result.toolpath));
        }
        return made;
    }

    RecordT m_record;
    mcSequencingData m_sequencing;

private:
    template <class Request> void FillJobRequest(Request& request) const {
        request.job = m_job;
        request.block = JobBlock();
        request.diagnostics = Diagnostics();
        request.posData = m_posData;
        if constexpr (requires { request.cutter; })
            request.cutter = ResolveCutter();
    }
};
