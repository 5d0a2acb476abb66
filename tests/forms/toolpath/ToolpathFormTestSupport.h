/*
 * Gives the toolpath form tests their fixture, sample cutters, picture checks and a strategy form
 * with predictable results. ToolpathFormTest starts the application, puts its own document in
 * place and registers TestStrategyForm twice: behind a command, and as the editor of stored
 * toolpaths. Calculate in that form passes the selected contours to the drilling calculation and
 * returns the finished toolpaths to the application's manager. The manager, the material block,
 * the default position data and the form's static members outlive a test, so SetUp resets them.
 * TearDown closes the forms before it takes away the toolpaths and the document they work on.
 */
#pragma once
// The toolpath forms in the started application: a fixture document whose selection the forms
// follow, the job's material, and a small drilling strategy form that runs the strategy life
// cycle (settings section, default name, Calculate protocol) the real strategy forms share.
#include "app/MainFrame.h"
#include "app/TolvaneApp.h"
#include "app/TolvaneAppToolbox.h"
#include "app/document/job/AppJob.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadDocument.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadView.h"
#include "cad/gxSelectionList.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcDefaultPosData.h"
#include "calc/calcDefaultToolFile.h"
#include "calc/calcDrilling.h"
#include "calc/calcEditingForms.h"
#include "calc/calcFormSettings.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiToolpathForms.h"
#include "forms/toolpath/uiToolpathFromSelection.h"
#include "forms/toolpath/uiToolpathNameCounter.h"
#include "forms/toolpath/uiToolpathTexts.h"
#include "geometry/zdContour.h"
#include "machining/mcDrillParameterData.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcRotaryWrapping.h"
#include "machining/mcToolpathManager.h"
#include "support/AppTestHarness.h"
#include "util/AppDefaults.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/CListCtrlEx.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppServices.h"
#include "util/utProfile.h"
#include "util/utUuid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <set>

namespace toolpathformtest {

// A drawing of one layer and a selection.
class FixtureDocument : public gxCadDocument {
public:
    // The layer belongs to the manager. AddRectangle uses this pointer without a check, so a new
    // manager has to provide the layer here.
    FixtureDocument() { layer = manager.GetLayerWithName(QStringLiteral("Layer 1")); }
    gxCadLayerManager* GetLayerManager() override { return &manager; }
    gxSelectionList* GetSelectionList() override { return &selection; }
    gxCadView* GetDrawingView() override { return &view; }
    // Draws nothing; a test can read from the count how often a redraw was asked for.
    void RedrawDrawingView(bool) override { ++redraws; }

    // A closed axis-aligned rectangle on the layer.
    gxCadContour* AddRectangle(double x0, double y0, double x1, double y1) {
        // Runs from (x0, y0) along the four sides and ends with a line back to the start, which
        // closes the contour. AddRectangle(10, 10, 30, 30) visits (10,10), (30,10), (30,30),
        // (10,30) and (10,10) again.
        auto contour = std::make_unique<zdContour>(0.001);
        contour->AppendPoint(x0, y0);
        contour->LineTo(gePoint3(x1, y0, 0));
        contour->LineTo(gePoint3(x1, y1, 0));
        contour->LineTo(gePoint3(x0, y1, 0));
        contour->LineTo(gePoint3(x0, y0, 0));
        auto* object = new gxCadContour(std::move(contour));
        layer->AddObject(object, false);
        return object;
    }
    void Select(gxCadObject* object) { selection.Add(object, true, false); }

    // Members are destroyed in reverse order, so the selection goes before the manager whose layer
    // holds the selected objects.
    gxCadLayerManager manager;
    gxSelectionList selection;
    gxCadLayer* layer = nullptr;
    gxCadView view; // headless: the forms switch what it shows
    int redraws = 0;
};

// A double click on row `row` of the toolpath list, as the window system gives it.
inline void DoubleClickToolpathRow(AppTestHarness& harness, int row) {
    CListCtrlEx* list = harness.Frame().ToolpathList();
    ASSERT_NE(list, nullptr) << "the toolpath list shows in the shown frame";
    QWidget* viewport = list->viewport();
    // The rectangle is in viewport coordinates, which is why the events go to the viewport and not
    // to the list. Rows count top-level items from 0, and the row must exist.
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    const QPoint global = viewport->mapToGlobal(at);
    // A double click is press, release, double-click, release. mouseClick sends the first pair,
    // and the two events built below are the second.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    // By the time of a release the button is up, so the set of held buttons is empty although the
    // left button caused the event.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    harness.ProcessEvents();
}

// Metric cutting data of a test cutter (tool number 1).
inline mcToolData TestCutterData(double diameter, const char* name, double stepdown) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = stepdown;
    // The stepover follows the cutter's size: a 6 mm cutter gets 2.4 mm, a 1 mm cutter 0.4 mm.
    data.Stepover = 0.4 * diameter;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    data.SetName(name);
    return data;
}

inline constexpr double kTestEndMillStepdown = 3.0; // mm

inline std::unique_ptr<mcTool> TestEndMill(double diameter, const char* name) {
    return std::make_unique<mcEndMillTool>(TestCutterData(diameter, name, kTestEndMillStepdown));
}

// The widget as drawn, saved under `name` in GRAVIX_FORM_SCREENSHOTS when that is set (no name:
// not saved).
inline QImage FormPicture(QWidget& widget, const char* name, AppTestHarness& harness) {
    // Takes the larger of hint and minimum in each direction: a hint of 240 x 500 becomes 280 x
    // 500, while one of 320 x 500 stays as it is.
    widget.resize(widget.sizeHint().expandedTo(QSize(280, 0)));
    harness.ProcessEvents();
    widget.grab(); // a hidden widget's layouts place its controls only when it is drawn
    if (auto* form = dynamic_cast<utTaskPanelDlg*>(&widget))
        form->ApplyControlColours();
    // The first grab only settles the layout. This second one, taken after the colours are
    // applied, is the picture returned.
    const QImage image = widget.grab().toImage();
    const QString folder = qEnvironmentVariable("GRAVIX_FORM_SCREENSHOTS");
    if (!folder.isEmpty() && name) {
        // Creates missing parent folders too, and does no harm when the folder is already there.
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
    return image;
}

// How many colours every second pixel of every second row shows.
inline int PictureColourCount(const QImage& image) {
    // The set keeps each colour once. Sampling reads about a quarter of the pixels, 140 x 200 for
    // a picture of 280 x 400, so a detail one pixel wide can be missed. A null image gives 0.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The pure red an unhosted form shows.
inline bool HasUnhostedRed(const QImage& image) {
    // Looks at every pixel, because a single red one is enough to answer true. The match is exact,
    // so a blended or slightly darker red does not count. A null image gives false, so this check
    // alone does not show that anything was drawn.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 0, 0))
                return true;
    return false;
}

inline constexpr double kDrillPointAngle = 118.0; // degrees

inline std::unique_ptr<mcTool> TestDrill(int number = 1, double diameter = 6.0) {
    mcToolData data;
    data.InMM = true;
    data.ToolDia = diameter;
    data.Stepdown = 2.0;
    data.Stepover = 2.0;
    data.FeedRate = 1000.0;
    data.PlungeRate = 500.0;
    data.RateUnits = MM_MIN;
    data.SpindleSpeed = 12000;
    data.ToolNumber = number;
    // The number is written in its short form: 6.0 gives "Drill (6 mm)" and 2.5 gives "Drill (2.5
    // mm)". The temporary UTF-8 bytes live until the end of this statement, long enough for the
    // call.
    data.SetName(QStringLiteral("Drill (%1 mm)").arg(diameter).toUtf8().constData());
    return std::make_unique<mcDrillTool>(data, kDrillPointAngle);
}

// The position data of the list tests' toolpaths: millimetres, 6 mm safe Z gap.
inline mcToolpathPosData TestDrillPosition() {
    mcToolpathPosData position{utJobContext::FromApp()};
    position.InMM = true;
    position.SafeZGap = 6.0;
    return position;
}

// A drilling toolpath 3 mm deep over a 20 mm square at (x, y), named, added at the end of the
// application's list; null when none was made.
inline mcToolpath* AddDrillToolpath(const QString& name, const mcTool& tool,
                                    const mcToolpathPosData& position, double x = 10, double y = 10) {
    // A document of its own keeps the square out of the fixture's document and selection. It goes
    // away on return; the calculation gets copies of its contours.
    FixtureDocument scratch;
    scratch.Select(scratch.AddRectangle(x, y, x + 20, y + 20));
    zeEntityGroup vectors(&scratch, true);
    zdContourGroup contours;
    bool complete = true;
    vectors.AddContourCopies(&scratch, &contours, 0.001, &complete);
    mcDrillParameterData record(utJobContext::Millimetres());
    record.CutDepth = 3.0;
    calcDrillingRequest request;
    // The request holds the addresses of the block and the record, not copies, so both must stay
    // alive until the calculation returns. The job's material has to be set up before this helper
    // is called.
    request.block = &GetAppMaterialBlock();
    request.posData = position;
    request.cutter = calcResolveCutter(&tool, request.job);
    request.record = &record;
    calcDrillingResult result = CalculateDrillingToolpath(contours, request);
    // EXPECT and a return of null instead of ASSERT, which cannot be used in a function that
    // returns a value. Callers check the pointer.
    EXPECT_NE(result.toolpath, nullptr) << result.messageId;
    if (!result.toolpath)
        return nullptr;
    result.toolpath->SetName(name);
    // The address is taken before ownership moves to the manager. It is valid only until the
    // manager deletes the toolpath.
    mcToolpath* made = result.toolpath.get();
    EXPECT_TRUE(GetAppToolpathManager().AddToolpath(std::move(result.toolpath)));
    return made;
}

// The test strategy: drills the centres of the selected vectors.  Its record holds the toolpath
// name (1047) and the cut depth (1183); it keeps its cut depth in its settings section.
class TestStrategyForm : public uiMachiningTemplateDialog {
public:
    static constexpr const char* kSection = "TestStrategyForm";
    static constexpr const char* kToolFile = "TestStrategy.default";
    // The name its toolpaths carry as "EditingDialog" (the drilling calculation's).
    static constexpr const char* kEditingName = "uiDrillForm";
    static constexpr int kNameEdit = 1047;
    static constexpr int kCutDepthEdit = 1183;
    static constexpr int kNameTemplateId = 354;
    // Shared by all instances, so names go on counting from form to form until SetUp sets it back
    // to 1.
    static inline uiToolpathNameCounter counter;

    // What each calculation makes: how many toolpaths (0: none).
    static inline int piecesPerCalculation = 1;
    // The cut depths the calculations ran with.
    static inline std::vector<double> calculatedDepths;

    explicit TestStrategyForm(TolvaneFormHost& host, bool showGroupBoxes = true)
        : uiMachiningTemplateDialog(host, showGroupBoxes) {
        // The shared defaults are checked against the current material before the form takes its
        // own copy on the next line.
        ValidateDefaultToolpathPosData(GetAppMaterialBlock(), utJobContext::FromApp(), nullptr);
        m_posData = GetDefaultToolpathPosData(utJobContext::FromApp());
        m_record.CutDepth = 3.0;
        // A name for a new toolpath; LoadFromToolpath replaces it with the stored one.
        m_record.Name = counter.MakeName(uiToolpathText(kNameTemplateId), GetAppToolpathManager());
    }

    // The depth is optional: a caller that wants only the tool passes null. The form keeps
    // ownership of the tool, and the result is null while it has none.
    mcTool* GetSelectorTool(double* cutDepth) override {
        if (cutDepth)
            *cutDepth = m_record.CutDepth;
        return m_tool.get();
    }
    const mcDrillParameterData& Record() const { return m_record; }
    void SetTool(std::unique_ptr<mcTool> tool) { m_tool = std::move(tool); }
    void SetSelectorTool(std::unique_ptr<mcTool> tool) override { m_tool = std::move(tool); }

    // Editing a stored toolpath: its record, id and a copy of its tool.
    bool LoadFromToolpath(mcToolpath* toolpath) {
        // Refuses before anything is changed, so the record and the tool stay as they were.
        if (!toolpath || !toolpath->GetTool())
            return false;
        m_record.ReadParameters(toolpath);
        m_record.Name = toolpath->GetName().trimmed();
        // A set id marks the form as editing: OnInitDialog then leaves the settings alone, and the
        // calculation receives the id with its options.
        m_record.ToolpathId = toolpath->GetId();
        // The form works on its own copy, in the units the tool already has, so changes here leave
        // the stored toolpath's tool alone.
        m_tool = toolpath->GetTool()->Clone(toolpath->GetTool()->InMM());
        // The filter is read first because the selection on the next line is made with it.
        GetFilter().ReadParameters(toolpath);
        return SelectToolpathVectors(&GetFilter(), toolpath);
    }

    bool OnInitDialog() override {
        // Only a new toolpath starts from the settings. For a stored one they would overwrite the
        // depth and the tool that LoadFromToolpath has just read.
        if (utUuidIsNil(&m_record.ToolpathId))
            LoadSettings();
        if (!uiMachiningTemplateDialog::OnInitDialog())
            return false;
        // Comes after the settings are loaded, so the edits show the loaded depth and not the
        // constructor's 3.0.
        UpdateData(false);
        UpdateControls();
        return true;
    }

    void DoDataExchange(bool save) override {
        auto* name = Item<QLineEdit>(kNameEdit);
        auto* depth = Item<QLineEdit>(kCutDepthEdit);
        // False copies the record into the edits and returns; true goes on to read the edits back
        // into the record.
        if (!save) {
            name->setText(m_record.Name);
            utSetEditDouble(depth, m_record.CutDepth, true, -1);
            return;
        }
        m_record.Name = name->text().trimmed();
        bool ok = false;
        const double value = depth->text().trimmed().toDouble(&ok);
        if (!ok) {
            FailDataExchange(kCutDepthEdit, uiToolpathText(kTextEnterANumber));
            return;
        }
        m_record.CutDepth = value;
    }

protected:
    void CreateStrategyControls(QVBoxLayout* upper) override {
        // Add registers the edit under its id, the id DoDataExchange later uses to find it.
        upper->addWidget(Add(kNameEdit, new QLineEdit(GetUpperGroupBox())));
        upper->addWidget(Add(kCutDepthEdit, new CCalcEdit(GetUpperGroupBox())));
    }

    mcToolpath* CreateToolpathFromSelection(bool interactive, bool) override {
        uiSelectionCalculationOptions options;
        options.interactive = interactive;
        // Nil for a new toolpath, the stored id when one is being edited.
        options.toolpathId = m_record.ToolpathId;
        return uiCreateToolpathFromSelection(
            GetAppCadDocument(), GetAppToolpathManager(), options,
            [this](const zdContourGroup& contours, const zeEntityGroup&) {
                // Noted before the calculation, once per run and not per piece, so a run that
                // makes nothing is listed too.
                calculatedDepths.push_back(m_record.CutDepth);
                std::vector<std::unique_ptr<mcToolpath>> made;
                // With 0 pieces the loop does not run and the empty list stands for a calculation
                // that made no toolpath.
                for (int i = 0; i < piecesPerCalculation; ++i) {
                    calcDrillingRequest request;
                    request.block = &GetAppMaterialBlock();
                    request.posData = m_posData;
                    request.cutter = calcResolveCutter(m_tool.get(), request.job);
                    request.record = &m_record;
                    calcDrillingResult result = CalculateDrillingToolpath(contours, request);
                    // Stops at the first failure and returns the pieces made so far, which may be
                    // none.
                    if (!result.toolpath)
                        return made;
                    // The first piece has the plain name and later ones a number from 2: "Holes",
                    // "Holes part 2", "Holes part 3".
                    result.toolpath->SetName(i == 0 ? m_record.Name
                                                    : m_record.Name + QStringLiteral(" part %1").arg(i + 1));
                    made.push_back(std::move(result.toolpath));
                }
                return made;
            });
    }

    void SaveSettings() override {
        // LoadSettings reads the same key and the same tool file, so a change to either must be
        // made in both places.
        Settings().WriteLength(QStringLiteral("CutDepth"), m_record.CutDepth);
        SaveDefaultTool(kToolFile, m_tool.get());
    }
    // The id lives in the record alone; opening the form and calculating both read it there, so
    // setting it affects both.
    GUID GetRecordToolpathId() const override { return m_record.ToolpathId; }
    void SetRecordToolpathId(const GUID& id) override { m_record.ToolpathId = id; }

private:
    static calcFormSettings Settings() {
        return calcFormSettings(QString::fromLatin1(kSection), utJobContext::FromApp());
    }
    void LoadSettings() {
        // The current depth is the fallback: with nothing stored, the 3.0 from the constructor
        // stays.
        m_record.CutDepth = Settings().ReadLength(QStringLiteral("CutDepth"), m_record.CutDepth);
        m_posData = GetDefaultToolpathPosData(utJobContext::FromApp());
        // Validates the form's own copy, so the shared defaults are not changed from here.
        m_posData.Validate(GetAppMaterialBlock());
        m_tool = LoadDefaultTool(kToolFile);
    }

    mcDrillParameterData m_record{utJobContext::Millimetres()};
    mcToolpathPosData m_posData{utJobContext::FromApp()};
    std::unique_ptr<mcTool> m_tool;
};

inline constexpr int kTestStrategyCommand = 32896; // "Profile Toolpath"

// The application started with the toolpath forms and the test strategy behind its command, a
// fixture document open and a 200 x 100 x 18 mm job with Z zero on the surface.
class ToolpathFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(harness.Start());
        uiRegisterToolpathForms(TolvaneApp::FormHost());
        TolvaneFormHost::FormSpec strategy;
        // The host is looked up when the command makes the form, not when the command is
        // registered.
        strategy.make = [] { return new TestStrategyForm(TolvaneApp::FormHost(), true); };
        strategy.dialogId = 276;
        strategy.titleStringId = 348;
        strategy.iconId = 276;
        strategy.needsMaterialThickness = true;
        harness.App().RegisterToolpathForm(kTestStrategyCommand, strategy);
        // The application is given a plain QObject as its open document, while the forms and
        // calculations reach the drawing through SetAppCadDocument. Both point at members of this
        // fixture, so TearDown has to clear both.
        harness.App().SetCadDoc(&documentObject);
        SetAppCadDocument(&document);
        GetAppToolpathManager().DeleteAllToolpaths();
        ReleaseDefaultToolpathPosData();
        // Set before the block, whose sizes are given in millimetres.
        SetAppInMM(true);
        ASSERT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, 18, BLC, gePoint2(0, 0), Z_TOP));
        AppDefaults::SetSwapTo3dWhenCalcToolpath(false);
        // Static members keep their values from test to test, so each is put back here.
        TestStrategyForm::counter.SetValue(1);
        TestStrategyForm::piecesPerCalculation = 1;
        TestStrategyForm::calculatedDepths.clear();
        // The strategy's last tool, which a new form starts with.
        const std::unique_ptr<mcTool> drill = TestDrill();
        uiMachiningTemplateDialog::SaveDefaultTool(TestStrategyForm::kToolFile, drill.get());
        calcAppEditingForms().Register(QString::fromLatin1(TestStrategyForm::kEditingName),
                                       [](mcToolpath& toolpath) {
                                           auto* form = new TestStrategyForm(TolvaneApp::FormHost(), true);
                                           // Until it is shown the form has no other owner, so a
                                           // failed load deletes it here and reports that no
                                           // editor opened.
                                           if (!form->LoadFromToolpath(&toolpath)) {
                                               delete form;
                                               return false;
                                           }
                                           return uiMachiningTemplateDialog::ShowInToolpathToolbox(
                                               TolvaneApp::FormHost(), form, 278, 355, 278);
                                       });
    }
    void TearDown() override {
        // The registry outlives the fixture, so the entry is taken out again after each test.
        calcAppEditingForms().Unregister(QString::fromLatin1(TestStrategyForm::kEditingName));
        // An open form follows the selection and the toolpaths, so it is closed while they still
        // exist.
        CloseForms();
        GetAppToolpathManager().DeleteDicedPanelManager();
        GetAppToolpathManager().DeleteAllToolpaths();
        SetAppCadDocument(nullptr);
        harness.App().SetCadDoc(nullptr);
        ReleaseDefaultToolpathPosData();
        ResetRotaryWrapping();
        GetAppMaterialBlock().SetEmpty();
    }

    void CloseForms() {
        // Also runs after a SetUp that failed early, so it asks whether the application started
        // before it touches the frame.
        if (harness.Started() && harness.Frame().ToolpathToolbox())
            harness.Frame().ToolpathToolbox()->RemoveActiveForm();
        harness.ProcessEvents();
    }
    // Null when no form is open. The toolbox itself must exist, as it is not checked here.
    utTaskPanelDlg* ActiveForm() { return harness.Frame().ToolpathToolbox()->GetActiveForm(); }
    // Null both when no form is open and when the open one is of another type.
    template <class F> F* Active() { return dynamic_cast<F*>(ActiveForm()); }
    void Click(int controlId) {
        auto* button = harness.Control<QAbstractButton>(controlId);
        // A fatal assertion leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_NE(button, nullptr) << "no button " << controlId;
        button->click();
        harness.ProcessEvents();
    }
    void Type(int controlId, const QString& text) {
        auto* edit = harness.Control<QLineEdit>(controlId);
        ASSERT_NE(edit, nullptr) << "no edit " << controlId;
        // Replaces the whole text and, unlike typing, does not emit textEdited or editingFinished.
        edit->setText(text);
    }
    // The boxes shown so far, as text.
    std::string Boxes() const {
        // Each text is followed by a separator line. The result is empty when no box was shown;
        // tests print it to explain a failure.
        std::string all;
        for (const auto& box : harness_hooks().boxes)
            all += box.text.toStdString() + "\n---\n";
        return all;
    }
    // Lets the const Boxes() reach the harness's hooks, which it only reads.
    const utRecordingHooks& harness_hooks() const { return const_cast<AppTestHarness&>(harness).Hooks(); }

    // Declared first and so destroyed last: the document and the drawing go while the harness
    // still exists.
    AppTestHarness harness;
    QObject documentObject;
    FixtureDocument document;
};

} // namespace toolpathformtest
