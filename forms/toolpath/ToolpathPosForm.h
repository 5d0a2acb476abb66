#pragma once
// "Material Setup": the job's material thickness and where Z zero lies, the rapid gaps above
// the material and the machine's home position.  Thickness and Z zero change the job's block
// live while they are edited; OK keeps them and stores the gaps and home as the default
// position data, Cancel gives the block its opening thickness and Z zero back.  A toolpath
// command opens this form first while the job has no thickness and hands it its command id,
// which OK posts again so that the strategy form follows.
//
// Z zero is shown as the block has it, the centre of the material included: a job whose Z zero
// is at the centre keeps it unless the user picks another, and any change of where Z zero lies
// (or of the thickness while Z zero is not on the surface) counts as moving the zero, which the
// stored toolpaths' depth check is told about.
#include "app/document/TolvaneMaterialDisplay.h"
#include "calc/calcMaterialSetup.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpathPosData.h"
#include "util/gui/utTaskPanelDlg.h"

#include <memory>

class TolvaneFormHost;
class Archive;
class QRadioButton;
class utXPGroupBox;

enum ToolpathPosFormControl : int {
    kIdPosOK = 1,
    kIdPosCancel = 2,
    kIdHomeX = 1043,
    kIdHomeY = 1044,
    kIdHomeZ = 1045,
    kIdSafeGap = 1046,
    kIdZZeroSurface = 1048,
    kIdZZeroBottom = 1049,
    kIdThickness = 1050,
    kIdZZeroLabel = 1051,
    kIdThicknessLabel = 1052,
    kIdClearanceLabel = 1053,
    kIdHomeLabel = 1054,
    kIdZZeroCentre = 1055,
    kIdThicknessUnits = 1069,
    kIdSafeGapUnits = 1070,
    kIdStartGapUnits = 1073,
    kIdMaterialLabel = 1756,
    kIdStartGap = 1894,
    kIdPlungeLabel = 1896,
    kIdGapsLabel = 1897,
    kIdPosGroupBox = 1986,
};

// What an accepted material setup changed, for the depth check of the stored toolpaths.
struct ToolpathPosChanges {
    bool positionChanged = false; // absolute safe Z or the home point
    bool zeroMoved = false;       // Z zero moved relative to the material
    bool materialChanged = false; // Z zero choice or thickness
};

class ToolpathPosForm : public utTaskPanelDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 205;
    static constexpr int kTitleStringId = 123;
    // A thickness typed differently from the block's by more than this applies on leaving the
    // edit, job units.
    static constexpr double kThicknessChangeTolerance = 0.001;

    ToolpathPosForm(TolvaneFormHost& host, bool framed);

    // The project's "ToolpathPosData" stream of the default position data (read in the job's
    // units); a stream of another version throws and leaves the default as it was.
    static void Serialize(Archive& ar);

    // The command posted to the main window after OK; 0: none.
    void SetNextCommand(int commandId) { m_nextCommand = commandId; }
    int GetNextCommand() const { return m_nextCommand; }

    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;

    void OnOK();
    void OnCancel();
    // The material block and the origin go back to how the 3D view showed them before.
    void OnDestroy() override;
    // The Z origin mode the radios show (mcMBZOrigin).
    int GetZOrigin() const { return m_zOrigin; }
    // What the last accepted OK changed.
    const ToolpathPosChanges& GetLastChanges() const { return m_lastChanges; }

private:
    TolvaneFormHost& m_host;
    calcMaterialSetupState CurrentState() const;
    void OnZOriginClicked(int zOrigin);
    void OnThicknessChanged();
    void OnThicknessFocusLost();
    void ApplyThickness();
    bool IsInMM() const;

    bool m_framed;
    utXPGroupBox* m_box = nullptr;
    QRadioButton* m_radios[3] = {};
    int m_nextCommand = 0;
    int m_zOrigin = Z_TOP;
    double m_thickness = 0.0;
    mcToolpathPosData m_posData{utJobContext::FromApp()}; // the form edits it in the open job
    calcMaterialSetupState m_opening;
    bool m_openingValid = false;
    bool m_editing = false;
    ToolpathPosChanges m_lastChanges;
    std::unique_ptr<TolvaneMaterialDisplay> m_materialDisplay; // while the form is open
};
