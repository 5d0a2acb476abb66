// Material setup: the Z zero the job has, live thickness edits, OK's checks and repairs, and
// what it tells the depth check of the stored toolpaths.
#include "ToolpathFormTestSupport.h"
#include "app/document/job/AppJob.h"

#include "forms/toolpath/ToolpathPosForm.h"
#include "platform/Archive.h"

#include <QRadioButton>

namespace ToolpathPosFormTest {

using namespace toolpathformtest;

namespace {
// Drives the material setup form through its command and its controls, then checks what reached
// the job's material block, the default position data and the message boxes. Open gives the block
// a known thickness and Z zero before it runs the command, because the form takes its opening
// state from the block. Tests then type or click and read the application-wide state back, so a
// test that needs particular defaults must store them before calling Open.
class MaterialSetup : public ToolpathFormTest {
protected:
    // The job's block at `thickness` with that Z zero, and the form opened by its command.
    ToolpathPosForm* Open(double thickness, int zOrigin) {
        EXPECT_TRUE(GetAppMaterialBlock().Setup(true, 200, 100, thickness, BLC, gePoint2(0, 0), zOrigin));
        EXPECT_TRUE(harness.Run(kSetupMaterialCommand));
        return Active<ToolpathPosForm>();
    }
    bool Checked(int id) { return harness.Control<QRadioButton>(id)->isChecked(); }
};

// One run of the parameterised test: the opening state, the edit, and the result expected after
// OK. Zero in radio or thickness means that the step is skipped.
struct ZeroCase {
    const char* name;
    int opening;       // the block's Z origin when the form opens
    int radio;         // the radio clicked (0: none)
    double thickness;  // typed; 0: left as it was
    int storedZOrigin; // the block's after OK
    bool zeroMoved;
    bool materialChanged;
};

// The expected flags fit a zero measured down from the surface. Going from 20 to 24 thick, a
// centre zero moves from 10 to 12 below the surface and a bottom zero from 20 to 24, so both count
// as moved. A surface zero stays at 0, so only the material has changed.
const ZeroCase kZeroCases[] = {
    {"CentreKept", Z_CENTRE, 0, 0, Z_CENTRE, false, false},
    {"CentreToSurface", Z_CENTRE, kIdZZeroSurface, 0, Z_TOP, true, true},
    {"CentreToBottom", Z_CENTRE, kIdZZeroBottom, 0, Z_BOTTOM, true, true},
    {"CentreThicker", Z_CENTRE, 0, 24, Z_CENTRE, true, true},
    {"SurfaceThicker", Z_TOP, 0, 24, Z_TOP, false, true},
    {"BottomThicker", Z_BOTTOM, 0, 24, Z_BOTTOM, true, true},
    {"SurfaceToCentre", Z_TOP, kIdZZeroCentre, 0, Z_CENTRE, true, true},
};

class MaterialSetupZero : public MaterialSetup, public ::testing::WithParamInterface<ZeroCase> {};
} // namespace

TEST_F(MaterialSetup, CentreZeroShowsAsCentre) {
    ASSERT_NE(Open(20, Z_CENTRE), nullptr);
    EXPECT_TRUE(Checked(kIdZZeroCentre));
    EXPECT_FALSE(Checked(kIdZZeroBottom));
    EXPECT_FALSE(Checked(kIdZZeroSurface));
}

TEST_P(MaterialSetupZero, OkStoresTheChosenZeroAndTellsWhetherItMoved) {
    const ZeroCase& c = GetParam();
    ToolpathPosForm* form = Open(20, c.opening);
    ASSERT_NE(form, nullptr);
    if (c.radio)
        Click(c.radio);
    if (c.thickness > 0)
        Type(kIdThickness, QString::number(c.thickness));
    // The form may be destroyed while it closes. QPointer then turns null, so the changes are read
    // only from a form that still exists.
    const QPointer<ToolpathPosForm> watched = form;
    ToolpathPosChanges changes;
    form->OnOK();
    if (watched)
        changes = watched->GetLastChanges();
    EXPECT_EQ(GetAppMaterialBlock().GetZOrigin(), c.storedZOrigin);
    EXPECT_EQ(changes.zeroMoved, c.zeroMoved);
    EXPECT_EQ(changes.materialChanged, c.materialChanged);
    // Closing may finish in the event loop, so events are run before looking for an active form.
    harness.ProcessEvents();
    EXPECT_EQ(ActiveForm(), nullptr) << "OK closes the form";
}

INSTANTIATE_TEST_SUITE_P(Cases, MaterialSetupZero, ::testing::ValuesIn(kZeroCases),
                         [](const ::testing::TestParamInfo<ZeroCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(MaterialSetup, MovingTheZeroWarnsAboutTheStoredToolpaths) {
    ASSERT_TRUE(GetAppToolpathManager().AddToolpath(std::make_unique<mcToolpath>()));
    ASSERT_NE(Open(20, Z_CENTRE), nullptr);
    Click(kIdPosOK);
    EXPECT_TRUE(harness.Hooks().boxes.empty()) << "Z zero kept at the centre: nothing moved\n" << Boxes();
    // Open puts the block back to a centre zero at 20. The first OK left no box, so the single box
    // counted below comes from the move to the surface.
    ASSERT_NE(Open(20, Z_CENTRE), nullptr);
    Click(kIdZZeroSurface);
    Click(kIdPosOK);
    EXPECT_EQ(harness.Hooks().boxes.size(), 1u) << "the zero moved under the stored toolpath\n" << Boxes();
}

TEST_F(MaterialSetup, HomeBelowTheSafeLevelIsRaisedAboveIt) {
    // The defaults are stored before the form opens. With the zero at the bottom of a 20 block the
    // surface is at 20, and the safe gap of 5 puts the safe level at 25. A home of 1 lies below
    // that and is raised to 25.001.
    mcToolpathPosData defaults = GetDefaultToolpathPosData(utJobContext::FromApp());
    defaults.SafeZGap = 5;
    defaults.StartZGap = 2;
    defaults.HomeZ = 1;
    SetDefaultToolpathPosData(defaults);
    ASSERT_NE(Open(20, Z_BOTTOM), nullptr);
    Click(kIdPosOK);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u) << Boxes();
    EXPECT_EQ(harness.Hooks().boxes[0].text, uiToolpathText(kTextHomeBelowSafeZ));
    EXPECT_FLOAT_EQ(GetDefaultToolpathPosData(utJobContext::FromApp()).HomeZ, 25.001f);
    // A separate object loaded from the settings shows that the raised value was written there and
    // not just held in memory.
    mcToolpathPosData stored{utJobContext::FromApp()};
    stored.LoadFromRegistry(QString::fromLatin1(kCalcMaterialSection), utJobContext::FromApp());
    EXPECT_FLOAT_EQ(stored.HomeZ, 25.001f) << "and kept in the settings";
}

TEST_F(MaterialSetup, ThicknessOrSafeGapNotAboveZeroKeepsTheFormOpen) {
    ASSERT_NE(Open(20, Z_TOP), nullptr);
    Type(kIdThickness, QStringLiteral("0"));
    Click(kIdPosOK);
    ASSERT_EQ(harness.Hooks().boxes.size(), 1u);
    EXPECT_EQ(harness.Hooks().boxes[0].text, uiToolpathText(kTextThicknessNotPositive));
    EXPECT_NE(Active<ToolpathPosForm>(), nullptr);
    // A valid thickness lets the second OK get past the thickness check and reach the one for the
    // safe gap. Boxes add up over the test, hence index 1.
    Type(kIdThickness, QStringLiteral("20"));
    Type(kIdSafeGap, QStringLiteral("0"));
    Click(kIdPosOK);
    ASSERT_EQ(harness.Hooks().boxes.size(), 2u);
    EXPECT_EQ(harness.Hooks().boxes[1].text, uiToolpathText(kTextSafeGapNotPositive));
    EXPECT_NE(Active<ToolpathPosForm>(), nullptr);
}

TEST_F(MaterialSetup, GapsAreTakenAsMagnitudesAndStartGapCappedAtSafeGap) {
    ASSERT_NE(Open(20, Z_TOP), nullptr);
    Type(kIdSafeGap, QStringLiteral("-4"));
    Type(kIdStartGap, QStringLiteral("9"));
    // With the zero on the surface and a gap of 4 the safe level is 4, so a home of 30 needs no
    // raising.
    Type(kIdHomeZ, QStringLiteral("30"));
    Click(kIdPosOK);
    EXPECT_DOUBLE_EQ(GetDefaultToolpathPosData(utJobContext::FromApp()).SafeZGap, 4.0);
    EXPECT_DOUBLE_EQ(GetDefaultToolpathPosData(utJobContext::FromApp()).StartZGap, 4.0);
}

TEST_F(MaterialSetup, ThicknessTypedWithTrailingBlankAppliesAtOnceAndIsTidied) {
    ASSERT_NE(Open(20, Z_TOP), nullptr);
    Type(kIdThickness, QStringLiteral("10 "));
    // OK has not been clicked: typing alone changes the block.
    EXPECT_DOUBLE_EQ(GetAppMaterialBlock().GetThickness(), 10.0);
    EXPECT_EQ(harness.Control<QLineEdit>(kIdThickness)->text(), QStringLiteral("10"));
}

TEST_F(MaterialSetup, CancelGivesTheBlockItsOpeningThicknessAndZeroBack) {
    ASSERT_NE(Open(20, Z_CENTRE), nullptr);
    Type(kIdThickness, QStringLiteral("12"));
    Click(kIdZZeroSurface);
    // Shows that the edit had reached the block, so the checks after Cancel prove a real restore.
    EXPECT_EQ(GetAppMaterialBlock().GetZOrigin(), Z_TOP);
    Click(kIdPosCancel);
    EXPECT_DOUBLE_EQ(GetAppMaterialBlock().GetThickness(), 20.0);
    EXPECT_EQ(GetAppMaterialBlock().GetZOrigin(), Z_CENTRE);
    EXPECT_EQ(ActiveForm(), nullptr);
}

TEST_F(MaterialSetup, ProjectStreamWritesAndReadsTheDefaults) {
    mcToolpathPosData saved = GetDefaultToolpathPosData(utJobContext::FromApp());
    saved.SafeZGap = 7.5;
    saved.HomeX = 12.0f;
    SetDefaultToolpathPosData(saved);
    QByteArray bytes;
    {
        Archive out(bytes, Archive::Mode::Store);
        ToolpathPosForm::Serialize(out);
    }
    // Drops the defaults held in memory, so the comparison below depends on what the load brings
    // back. Both 7.5 and 12 are exact in binary, which allows a tolerance of zero.
    ReleaseDefaultToolpathPosData();
    Archive in(bytes, Archive::Mode::Load);
    ToolpathPosForm::Serialize(in);
    EXPECT_TRUE(GetDefaultToolpathPosData(utJobContext::FromApp()).IsEqual(saved, 0.0));
}

} // namespace ToolpathPosFormTest
