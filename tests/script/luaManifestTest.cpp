// The scripting API's manifest: every class, member, alias and constant scripts may name
// resolves, and read-only properties refuse writes.  Names are the API's, misspellings kept.
#include "luaScriptEval.h"

#include <string>

namespace luaManifestTest {

// One row of the manifest. ManifestScript pastes the three strings into Lua source, so they must
// be valid there: make as an expression, the two lists inside single-quoted Lua strings, which
// rules out quotes and line breaks. Names are split at white space. A new member goes into
// members, and into readOnly as well if scripts may not assign to it.
struct ClassManifest {
    // Evaluated once per row, so the reads and writes act on the same object. It need not
    // construct anything: "_G" checks global names, and "Span" or "DirectoryReader" the constants
    // held by the class itself instead of by an instance.
    const char* make;     // an expression giving an object of the class
    // The members are looked up, not called: a method passes by being there, a property by having
    // a value. False is a value, but nil is reported as missing, so make must give an object on
    // which each listed property is set.
    const char* members;  // read from the object, space-separated
    // Empty switches the write check off for the row. A property left out here is not thereby
    // claimed to be writable. Names should also stand in members, because the write check alone
    // passes for a name whose lookup raises an error.
    const char* readOnly; // properties a write must fail on, space-separated
};

// Each listed member resolves to something other than nil; each read-only one refuses a write.
std::string ManifestScript(const ClassManifest& c) {
    // Failures are gathered in the Lua table missing, so one run lists all bad names of a class
    // instead of stopping at the first. Reads go through pcall because an unknown member may raise
    // an error rather than give nil, and both count alike. The write check assigns a property its
    // own value, so a write that does succeed is reported, for example as "Count(written)",
    // without putting a different value in. The variable missing stays at the top level of the
    // script because the expression evaluated after it has to see it.
    return std::string("local o = ") + c.make +
           "\nlocal missing = {}\n"
           "for name in string.gmatch('" +
           c.members +
           "', '%S+') do\n"
           "  local ok, v = pcall(function() return o[name] end)\n"
           "  if not ok or v == nil then missing[#missing + 1] = name end\n"
           "end\n"
           "for name in string.gmatch('" +
           c.readOnly +
           "', '%S+') do\n"
           "  local ok = pcall(function() o[name] = o[name] end)\n"
           "  if ok then missing[#missing + 1] = name .. '(written)' end\n"
           "end\n";
}

// Adds nothing to the base; it gives the table test a suite name of its own, while the misspelling
// test at the end runs on luaEvalTest directly.
class Manifest : public luaEvalTest {};

// Long lists are split into adjacent string literals, which the compiler joins without a
// separator: a piece that is followed by another must end in a space, or two names fuse into one
// that is then reported as missing. Both spellings of an alias are listed, such as Centre and
// Center. Operator names such as __add are looked up like other members, so they must be reachable
// by indexing the object. The names shared by spans are tested on Span(...), so the short LineSpan
// or ArcSpan rows do not show that those resolve there too.
const ClassManifest kClasses[] = {
    {"Point2D(1, 2)", "X Y x y Set IsInvalid SetInvalid IsCoincident __sub __add", ""},
    {"Point3D(1, 2, 3)", "X Y Z x y z Set IsInvalid SetInvalid IsCoincident __sub __add", ""},
    {"Vector2D(1, 2)",
     "X Y x y Length LengthSq Set IsInvalid SetInvalid Normalize NormalTo Dot Cross __add __sub __mul __unm",
     "Length LengthSq"},
    {"Vector3D(1, 2, 3)",
     "X Y Z x y z Length LengthSq Set Dot Cross IsInvalid SetInvalid Normalize __add __sub __mul __unm",
     "Length LengthSq"},
    {"Box2D(Point2D(0, 0), Point2D(1, 1))",
     "MinX MinY MaxX MaxY XLength YLength MaxLength MinLength BLC BRC TRC TLC Centre Center IsInvalid "
     "SetInvalid "
     "Merge Expand IsInside IsInsideOrOn Intersects",
     "MinX MinY MaxX MaxY XLength YLength MaxLength MinLength BLC BRC TRC TLC Centre Center IsInvalid"},
    {"Box3D(Point3D(0, 0, 0), Point3D(1, 1, 1))",
     "MinX MinY MinZ MaxX MaxY MaxZ XLength YLength ZLength MaxLength MinLength BLC BRC TRC TLC Centre "
     "Center "
     "IsInvalid SetInvalid Merge Expand IsInside IsInsideOrOn Intersects",
     "MinX MaxZ ZLength Centre IsInvalid"},
    {"IdentityMatrix2D()", "__add __sub __mul", ""},
    {"_G",
     "IdentityMatrix2D TranslationMatrix2D RotationMatrix2D ScalingMatrix2D ParameterPoint MidPoint "
     "DistBetweenPointsSq SideOfPointOnLine PointIsLeftOfLine PointIsRightOfLine ClosestParameterOnLine "
     "PointOntoLineVector AngleCCWBetween CrossProduct DotProduct ArcBulgeFromMidPoint "
     "ArcBulgeFromRadiusAndCentre "
     "CastSpanToLineSpan CastSpanToArcSpan CastSpanToBezierSpan CastSpanToTabLineSpan CreateCircle "
     "CreateNewDocument Point2D Point3D Vector2D Vector3D Box2D Box3D Matrix2D Span LineSpan ArcSpan "
     "BezierSpan "
     "TabLineSpan Contour ContourCarriage ContourGroup luaUUID ParameterList utParameterList "
     "DirectoryReader DirectoryEntry FileEntry Registry MaterialBlock ToolpathPosData Tool "
     "PrismCarveParameterData DrillParameterData PocketParameterData ProfileParameterData "
     "GravixParameterData RampingData LeadInOutData TabFormData CadMarker ToolpathManager ToolDatabase "
     "ExternalToolpathOptions ExternalToolpath "
     "CadDocument Object POSITION UUID CadObject CadObjectGroup CadContour CadPolyline CadLayer "
     "CadLayerManager "
     "CadObjectList SelectionList CastCadObjectToCadContour CastCadObjectToCadObjectGroup "
     "CastCadObjectToCadPolyline "
     "CreateCadContour CreateCadGroup CreateCopyOfSelectedContours CadBitmap CadToolpathOutline "
     "CadToolpathPreview "
     "CadTxtBlock CastCadObjectToCadBitmap CastCadObjectToCadToolpathOutline "
     "CastCadObjectToCadToolpathPreview "
     "CastCadObjectToTxtBlock",
     ""},
    {"Span",
     "Undefined Arc NormalLine TempLine1 TempLine2 TempLine3 Point Bezier TabLine LeadInLine LeadOutLine "
     "OvercutLine LeadInArc",
     ""},
    {"Span(Point3D(0, 0, 0))",
     "StartPoint3D EndPoint3D StartPoint2D EndPoint2D Type IsLineType IsArcType IsBezierType IsLeadInType "
     "IsLeadOutType IsOvercutType Clone StartVector EndVector Reverse GetLength ChordLength ClosestDistSq "
     "PointAtParameter SetStartPoint3D SetEndPoint3D SetStartPoint2D SetEndPoint2D NumberOfControlPoints "
     "GetControlPointPosition MoveControlPoint IsSerializable ClassName",
     "StartPoint3D EndPoint2D Type IsLineType NumberOfControlPoints ClassName"},
    {"LineSpan(Point3D(0, 0, 0), Point3D(1, 0, 0))", "ClosestParameterToPoint Type", ""},
    {"ArcSpan(Point3D(0, 0, 0), Point3D(1, 0, 0), 0.5)",
     "Bulge IsAntiClockwise IsCCW IsClockwise IsCW SetBulge RadiusAndCentre ArcMidPoint "
     "CalculateArcAngleInRadians",
     "Bulge IsCCW IsCW"},
    {"BezierSpan(Point3D(0, 0, 0), Point3D(1, 0, 0), Point2D(0, 1), Point2D(1, 1))", "Type StartVector", ""},
    {"TabLineSpan(Point3D(0, 0, 0), Point3D(1, 0, 0), 1)",
     "Thickness StartZParameter EndZParameter Is3D Set3dTabParameters ApplyZParameters "
     "ClosestParameterToPoint",
     "StartZParameter EndZParameter Is3D"},
    {"CreateCircle(0, 0, 1, 0, 0)",
     "Clone CreateTolerancedCopy CreatePolygonizedCopy StartPoint3D EndPoint3D StartPoint2D EndPoint2D "
     "IsClockwise "
     "IsCW IsAntiClockwise IsCCW IsEmpty Count IsClosed IsOpen IsSinglePoint ContainsBeziers ContainsArcs "
     "Area "
     "Length CentreOfGravity Tolerance BoundingBox2D BoundingBox3D IsPointInside ReorderStartPoint "
     "SetZHeight "
     "OffsetInZ Transform Smash Reverse GetLeadInLength CreateTab AddZMovesToTabs FindClosestPoint "
     "InvalidateBoundingBox GetFirstSpan GetLastSpan CanAppendContour CanAppendSpan AppendSpan AppendContour "
     "AppendSpanAsLines AppendPoint LineTo ArcTo BezierTo RemoveHead RemoveTail GetHeadPosition "
     "GetTailPosition "
     "GetNext GetPrev GetAt MakeOffsetsSquare SetCanJoinToParent IsSerializable ClassName",
     "StartPoint3D IsCW IsEmpty Count IsClosed Area Length CentreOfGravity BoundingBox2D BoundingBox3D"},
    {"ContourCarriage(0, 0.5)", "IsInvalid SpanIndex SpanParameter Position Move UpdatePosition",
     "IsInvalid SpanIndex SpanParameter"},
    {"ContourGroup(true)",
     "Clone CreateTolerancedCopy Offset OffsetWithOpenVectors IsEmpty Count ClosedCount OpenCount "
     "OwnsContours BoundingBox2D "
     "BoundingBox3D "
     "GetLength DeleteOpenVectors SetZHeight OffsetInZ Reverse Transform ContainsBeziers Smash "
     "MakeOffsetsSquare "
     "AppendGroup AddHead AddTail RemoveHead RemoveTail GetHeadPosition GetTailPosition GetNext GetPrev "
     "GetAt "
     "RemoveAt GetHead GetTail",
     "IsEmpty Count ClosedCount OpenCount OwnsContours BoundingBox2D"},
    {"luaUUID()", "IsEmpty MakeEmpty MakeNill CreateNew AsString Set IsEqual", "IsEmpty"},
    {"DirectoryReader()",
     "BuildDirectoryList GetFiles ClearDirs ClearFiles SortDirs SortFiles NumberOfDirs DirAtIndex "
     "NumberOfFiles "
     "FileAtIndex",
     ""},
    {"DirectoryReader", "SORT_NONE SORT_ALPHA SORT_WRITE_DATE SORT_SIZE", ""},
    {"DirectoryEntry()", "Name", "Name"},
    {"FileEntry()", "Name Size IsDirectory", "Name Size IsDirectory"},
    {"Registry('Manifest')",
     "SetInt SetBool SetString SetDouble GetInt GetBool GetString GetDouble IntExists BoolExists "
     "StringExists "
     "DoubleExists",
     ""},
    {"ParameterList", "UTP_DOUBLE UTP_INT UTP_BOOL UTP_STRING UTP_UUID", ""},
    {"utParameterList", "UTP_DOUBLE UTP_INT UTP_BOOL UTP_STRING UTP_UUID", ""},
    {"CreateCadContour(CreateCircle(0, 0, 1, 0, 0))",
     "Clone Id LayerId IsSelected IsBitmap IsVisible IsLocked SetLayer GetBoundingBox InvalidateBounds "
     "CanTransform "
     "Transform GetContour AddContourCopy IncrementModificationCount GetModificationCount Modified SetDouble "
     "SetInt "
     "SetBool SetString ParameterExists DeleteParameter GetDouble GetInt GetBool GetString IsSerializable "
     "ClassName",
     "LayerId IsSelected IsBitmap"},
    {"CadObjectList(true)",
     "IsEmpty Count CanTransform Transform AddHead AddTail RemoveHead RemoveTail GetHeadPosition "
     "GetTailPosition "
     "GetNext GetPrev GetAt",
     "IsEmpty Count"},
    {"CadMarker('A', Point2D(0, 0), 5)", "Text Position SetColour SetColor Id LayerId Transform", ""},
    {"MaterialBlock()",
     "InMM MaterialBox ZOrigin XYOrigin Thickness Width Height MaterialSurfaceZ CalcAbsoluteZ "
     "CalcAbsoluteZFromDepth CalcDepthFromAbsoluteZ",
     ""},
    {"ToolpathPosData()", "HomeX HomeY HomeZ SafeZGap StartZGap SetHomePosition EnsureHomeZIsSafe", ""},
    {"Tool('Cutter', 0)",
     "CreateTool ToolType InMM ToolDia Stepdown Stepover FeedRate PlungeRate SpindleSpeed ToolNumber "
     "VBit_Angle SetDouble GetDouble ParameterExists ConvertValueToUnits",
     ""},
    {"PrismCarveParameterData()", "StartDepth CutDepth CutDirection CalculateMinimumBevelDepth", ""},
    {"ToolpathManager()",
     "CreateProfilingToolpath CreatePocketingToolpath CreateGravixingToolpath CreateDrillingToolpath "
     "CreatePrismCarvingToolpath AddExternalToolpath",
     ""},
    {"ExternalToolpathOptions()", "StartDepth CreatePreview", ""},
    {"ProfileParameterData()",
     "Name StartDepth CutDepth CutDirection ProfileSide Allowance ProfileMode UseTabs TabLength TabThickness "
     "ProjectToolpath",
     ""},
    {"PocketParameterData()",
     "Name StartDepth CutDepth PocketMode RasterAngle ProfilePassType UseAreaClearTool", ""},
    {"CadDocument()",
     "Exists InMM InInches Width XLength Height YLength MinX MinY IsBetaBuild IsZenkor Refresh2DView "
     "GetBounds SetXY_Origin ClearClipboard CopyToClipboard GetAppVersion GetBuildVersion ImportDxfDwg "
     "ExportSelectionToEps ExportSelectionToDxf CreateVerticalGuide CreateHorizontalGuide IsWrappedModel "
     "GetWrapDiameter WrappingXValues WrapZOnSurface SetWrappedModel ClearWrappedModel ImportBitmap "
     "SetGuidesVisible GuidesVisible DisplayToolpathPreviewForm",
     "Exists InMM InInches Width XLength Height YLength MinX MinY IsBetaBuild IsZenkor"},
};
TEST_F(Manifest, EveryMemberOfEveryClassResolves) {
    // Each class gets its own script, and EXPECT_EQ does not stop the loop, so a class with gaps
    // does not hide those of the classes after it. The trace names the row by its make expression,
    // as the result itself holds only member names.
    for (const ClassManifest& c : kClasses) {
        SCOPED_TRACE(c.make);
        // The brackets make an empty list visible as "[]"; on failure the names appear between
        // them, separated by spaces. The temporary string returned by ManifestScript lives until
        // the end of the full expression, so the pointer from c_str() stays valid throughout the
        // call to Eval.
        EXPECT_EQ(Eval(ManifestScript(c).c_str(), "'[' .. table.concat(missing, ' ') .. ']'"),
                  QStringLiteral("[]"));
    }
}

// The counterpart to the table: luaUUID is listed there with MakeNill, so the near spelling
// MakeNull must not resolve. Without such a case, a binding that answered any name with some value
// would pass the read check for all classes.
TEST_F(luaEvalTest, MisspelledNamesFindNothing) {
    // An error and a nil both count as not found: if the lookup raises, ok is false, and if it
    // gives nil, the second half is false. tostring turns either into the same text.
    EXPECT_EQ(Eval("local u = luaUUID(); local ok, v = pcall(function() return u.MakeNull end)",
                   "tostring(ok and v ~= nil)"),
              QStringLiteral("false"));
}

} // namespace luaManifestTest
