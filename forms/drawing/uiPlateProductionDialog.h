#pragma once
// "Plate Production": the selected vectors are one plate's template; the dialog collects the
// sheet and plate layout, a table of text (typed, or imported from a text file, whole lines) and
// which column or counter fills each text variable of the template; Calculate lays the plates out
// on sheet layers (TolvanePlateLayout) and a second Calculate replaces the first run.  A modal
// dialog run through utUiHooks::DoModal; controls are reached by id.
//
// The settings go to the "PlateLayoutDialog" section and, with the table, into the job's own
// parameters, which a later opening reads back.  With "Create toolpaths", every toolpath made from
// template vectors is copied for each sheet and recalculated on that sheet's plates.
#include "app/document/TolvanePlateLayout.h"
#include "calc/plPlateData.h"
#include "text/txtVariable.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <memory>
#include <vector>

class TolvaneFormHost;
class TolvaneCadDoc;
class gxCadObject;

inline constexpr int kPlateProductionCommand = 33130;
inline constexpr int kPlateDialogId = 406;
inline constexpr const char* kPlateSection = "PlateLayoutDialog";
inline constexpr const char* kPlateOnSheetLayerText =
    "One of more of the selected vectors are on a sheet layer\n\nThese vectors have been de-selected";
inline constexpr const char* kPlateNoSelectionText =
    "Please select the vectors to use for the plate template\nbefore starting plate production.";

enum PlateDialogControl : int {
    kPlateCalculate = 1,
    kPlateClose = 2,
    kPlateSheetWidth = 1020,
    kPlateSheetHeight = 1015,
    kPlateWidth = 1369,
    kPlateHeight = 1370,
    kPlateMarginLeft = 1006,
    kPlateMarginRight = 1007,
    kPlateMarginTop = 1008,
    kPlateMarginBottom = 1009,
    kPlateEqualMargins = 1360,
    kPlateSpacingX = 1010,
    kPlateSpacingY = 1011,
    kPlateCountX = 1012,
    kPlateCountY = 1013,
    kPlateAutoCalculate = 1396,
    kPlateCreateToolpaths = 1000,
    kPlateData = 1005,
    kPlateComma = 1001,
    kPlateTab = 1002,
    kPlateSemicolon = 1003,
    kPlateSpace = 1004,
    kPlateHeadings = 1362,
    kPlateImport = 1026,
    kPlateRecordCount = 1413,
    kPlateVariables = 1363,
    kPlateVariableName = 1386,
    kPlateAssignedTo = 1364,
    kPlateType = 1365,
    kPlateDigits = 1019,
    kPlateDecimals = 1018,
    kPlateStartValue = 1016,
    kPlateIncrement = 1017,
};

class uiPlateProductionDialog : public QDialog {
    Q_OBJECT
public:
    uiPlateProductionDialog(TolvaneCadDoc& document, QWidget* parent = nullptr);
    ~uiPlateProductionDialog() override;

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }

    void OnCalculate();
    void OnImport();
    void AutoCalculate();
    const plTextData& Data() const { return m_data; }
    const plPlateLayout& Layout() const { return m_layout; }
    txtVariableList& Variables() { return m_variables; }
    bool PlatesCreated() const { return m_run && m_run->PlatesCreated(); }

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    void CreateControls();
    void ReadLayout();
    void WriteLayout();
    void OnDataEdited();
    void FillAssignmentList();
    void FillVariableList();
    void ShowVariable();
    // Reads the controls into the selected variable; `rewrite` shows them again (off while an edit
    // is being typed into, which must keep what was typed, as "0." on the way to "0.5").
    void ReadVariable(bool rewrite = true);
    void UpdateControls();
    txtVariable* SelectedVariable() const;

    QPointer<TolvaneCadDoc> m_document;
    std::vector<gxCadObject*> m_template;
    plPlateLayout m_layout;
    plTextData m_data;
    txtVariableList m_variables;
    bool m_autoCalculate = true;
    bool m_equalMargins = true;
    bool m_showing = false;
    bool m_hasAssociations = false; // some toolpath was made from template vectors
    bool m_createToolpaths = false;
    int m_selectedVariable = -1;
    std::unique_ptr<TolvanePlateLayout> m_run;
    std::map<int, QWidget*> m_controls;
};

// Registers the "Plate Production" command.
void uiRegisterPlateProduction(TolvaneFormHost& host);
