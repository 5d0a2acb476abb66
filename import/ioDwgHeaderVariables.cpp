#include "import/ioDwgHeaderVariables.h"

#include "import/ioDwgBitWriter.h"

#include <cmath>

namespace {
constexpr double kMillisecondsPerDay = 86400000.0;

void Time(ioDwgBitWriter& out, double julianDay) {
    const double day = std::floor(julianDay);
    out.BL(uint32_t(day));
    out.BL(uint32_t(std::llround((julianDay - day) * kMillisecondsPerDay)));
}
void Point3(ioDwgBitWriter& out, double x, double y, double z) {
    out.BD(x);
    out.BD(y);
    out.BD(z);
}
void Point2Raw(ioDwgBitWriter& out, double x, double y) {
    out.RD(x);
    out.RD(y);
}
void Null(ioDwgBitWriter& out) {
    out.H(ioDwgRef::HardPointer, 0);
}
} // namespace

void ioDwgHeaderVariables::Write(ioDwgBitWriter& out) const {
    // Scale-dependent defaults of a new drawing.
    const double textHeight = inMM ? 2.5 : 0.2;
    const double limitX = inMM ? 420.0 : 12.0, limitY = inMM ? 297.0 : 9.0;
    const double dimScale = 1.0;

    out.BD(412148564080.0); // unit ratios and names, as AutoCAD writes them
    out.BD(1.0);
    out.BD(1.0);
    out.BD(1.0);
    out.TV("m");
    out.TV("");
    out.TV("");
    out.TV("");
    out.BL(24);
    out.BL(0);
    Null(out);    // current viewport entity header
    out.B(true);  // DIMASO
    out.B(true);  // DIMSHO
    out.B(false); // PLINEGEN
    out.B(false); // ORTHOMODE
    out.B(true);  // REGENMODE
    out.B(true);  // FILLMODE
    out.B(false); // QTEXTMODE
    out.B(true);  // PSLTSCALE
    out.B(false); // LIMCHECK
    out.B(true);  // USRTIMER
    out.B(false); // SKPOLY
    out.B(false); // ANGDIR
    out.B(false); // SPLFRAME
    out.B(false); // MIRRTEXT
    out.B(true);  // WORLDVIEW
    out.B(true);  // TILEMODE
    out.B(false); // PLIMCHECK
    out.B(true);  // VISRETAIN
    out.B(false); // DISPSILH
    out.B(false); // PELLIPSE
    out.BS(1);    // PROXYGRAPHICS
    out.BS(3020); // TREEDEPTH
    out.BS(2);    // LUNITS
    out.BS(4);    // LUPREC
    out.BS(0);    // AUNITS
    out.BS(0);    // AUPREC
    out.BS(0);    // ATTMODE
    out.BS(0);    // PDMODE
    for (int k = 0; k < 5; ++k)
        out.BS(0);             // USERI1..5
    out.BS(8);                 // SPLINESEGS
    out.BS(6);                 // SURFU
    out.BS(6);                 // SURFV
    out.BS(6);                 // SURFTYPE
    out.BS(6);                 // SURFTAB1
    out.BS(6);                 // SURFTAB2
    out.BS(6);                 // SPLINETYPE
    out.BS(3);                 // SHADEDGE
    out.BS(70);                // SHADEDIF
    out.BS(0);                 // UNITMODE
    out.BS(64);                // MAXACTVP
    out.BS(4);                 // ISOLINES
    out.BS(0);                 // CMLJUST
    out.BS(50);                // TEXTQLTY
    out.BD(1.0);               // LTSCALE
    out.BD(textHeight);        // TEXTSIZE
    out.BD(inMM ? 1.0 : 0.05); // TRACEWID
    out.BD(inMM ? 1.0 : 0.1);  // SKETCHINC
    out.BD(0.0);               // FILLETRAD
    out.BD(0.0);               // THICKNESS
    out.BD(0.0);               // ANGBASE
    out.BD(0.0);               // PDSIZE
    out.BD(0.0);               // PLINEWID
    for (int k = 0; k < 5; ++k)
        out.BD(0.0); // USERR1..5
    for (int k = 0; k < 4; ++k)
        out.BD(0.0);                   // CHAMFERA..D
    out.BD(0.5);                       // FACETRES
    out.BD(inMM ? 20.0 : 1.0);         // CMLSCALE
    out.BD(1.0);                       // CELTSCALE
    out.TV(inMM ? "acadiso" : "acad"); // MENU
    Time(out, createdJulianDay);       // TDUCREATE
    Time(out, updatedJulianDay);       // TDUUPDATE
    Time(out, 0.0);                    // TDINDWG
    Time(out, 0.0);                    // TDUSRTIMER
    out.CMC(256);                      // CECOLOR: by layer
    out.H(ioDwgRef::Plain, handleSeed);
    out.H(ioDwgRef::HardPointer, currentLayer);
    out.H(ioDwgRef::HardPointer, textStyle);
    out.H(ioDwgRef::HardPointer, linetypeByLayer); // CELTYPE
    Null(out);                                     // DIMSTYLE
    Null(out);                                     // CMLSTYLE
    out.BD(0.0);                                   // PSVPSCALE
    // Paper space.
    Point3(out, 0, 0, 0);             // PINSBASE
    Point3(out, 1e20, 1e20, 1e20);    // PEXTMIN
    Point3(out, -1e20, -1e20, -1e20); // PEXTMAX
    Point2Raw(out, 0, 0);             // PLIMMIN
    Point2Raw(out, limitX, limitY);   // PLIMMAX
    out.BD(0.0);                      // PELEVATION
    Point3(out, 0, 0, 0);             // PUCSORG
    Point3(out, 1, 0, 0);             // PUCSXDIR
    Point3(out, 0, 1, 0);             // PUCSYDIR
    Null(out);                        // PUCSNAME
    Null(out);                        // PUCSORTHOREF
    out.BS(0);                        // PUCSORTHOVIEW
    Null(out);                        // PUCSBASE
    for (int k = 0; k < 6; ++k)
        Point3(out, 0, 0, 0); // PUCSORGTOP..BACK
    // Model space.
    const bool empty = extents.IsInvalid();
    Point3(out, 0, 0, 0);                                                     // INSBASE
    Point3(out, empty ? 0.0 : extents.min.x, empty ? 0.0 : extents.min.y, 0); // EXTMIN
    Point3(out, empty ? 0.0 : extents.max.x, empty ? 0.0 : extents.max.y, 0); // EXTMAX
    Point2Raw(out, 0, 0);                                                     // LIMMIN
    Point2Raw(out, limitX, limitY);                                           // LIMMAX
    out.BD(0.0);                                                              // ELEVATION
    Point3(out, 0, 0, 0);                                                     // UCSORG
    Point3(out, 1, 0, 0);                                                     // UCSXDIR
    Point3(out, 0, 1, 0);                                                     // UCSYDIR
    Null(out);                                                                // UCSNAME
    Null(out);                                                                // UCSORTHOREF
    out.BS(0);                                                                // UCSORTHOVIEW
    Null(out);                                                                // UCSBASE
    for (int k = 0; k < 6; ++k)
        Point3(out, 0, 0, 0); // UCSORGTOP..BACK
    out.TV("");               // DIMPOST
    out.TV("");               // DIMAPOST
    // Dimension variables.
    out.BD(dimScale);                        // DIMSCALE
    out.BD(inMM ? 2.5 : 0.18);               // DIMASZ
    out.BD(inMM ? 0.625 : 0.0625);           // DIMEXO
    out.BD(inMM ? 3.75 : 0.38);              // DIMDLI
    out.BD(inMM ? 1.25 : 0.18);              // DIMEXE
    out.BD(0.0);                             // DIMRND
    out.BD(0.0);                             // DIMDLE
    out.BD(0.0);                             // DIMTP
    out.BD(0.0);                             // DIMTM
    out.B(false);                            // DIMTOL
    out.B(false);                            // DIMLIM
    out.B(!inMM);                            // DIMTIH
    out.B(!inMM);                            // DIMTOH
    out.B(false);                            // DIMSE1
    out.B(false);                            // DIMSE2
    out.BS(inMM ? 1 : 0);                    // DIMTAD
    out.BS(inMM ? 8 : 0);                    // DIMZIN
    out.BS(0);                               // DIMAZIN
    out.BD(textHeight);                      // DIMTXT
    out.BD(inMM ? 2.5 : 0.09);               // DIMCEN
    out.BD(0.0);                             // DIMTSZ
    out.BD(inMM ? 0.03937007874 : 25.4);     // DIMALTF
    out.BD(1.0);                             // DIMLFAC
    out.BD(0.0);                             // DIMTVP
    out.BD(1.0);                             // DIMTFAC
    out.BD(inMM ? 0.625 : 0.09);             // DIMGAP
    out.BD(0.0);                             // DIMALTRND
    out.B(false);                            // DIMALT
    out.BS(inMM ? 4 : 2);                    // DIMALTD
    out.B(inMM);                             // DIMTOFL
    out.B(false);                            // DIMSAH
    out.B(false);                            // DIMTIX
    out.B(false);                            // DIMSOXD
    out.CMC(0);                              // DIMCLRD
    out.CMC(0);                              // DIMCLRE
    out.CMC(0);                              // DIMCLRT
    out.BS(0);                               // DIMADEC
    out.BS(inMM ? 2 : 4);                    // DIMDEC
    out.BS(inMM ? 2 : 4);                    // DIMTDEC
    out.BS(2);                               // DIMALTU
    out.BS(inMM ? 4 : 2);                    // DIMALTTD
    out.BS(0);                               // DIMAUNIT
    out.BS(0);                               // DIMFRAC
    out.BS(2);                               // DIMLUNIT
    out.BS(inMM ? ',' : '.');                // DIMDSEP
    out.BS(0);                               // DIMTMOVE
    out.BS(0);                               // DIMJUST
    out.B(false);                            // DIMSD1
    out.B(false);                            // DIMSD2
    out.BS(inMM ? 0 : 1);                    // DIMTOLJ
    out.BS(inMM ? 8 : 0);                    // DIMTZIN
    out.BS(0);                               // DIMALTZ
    out.BS(0);                               // DIMALTTZ
    out.B(false);                            // DIMUPT
    out.BS(3);                               // DIMATFIT
    out.H(ioDwgRef::HardPointer, textStyle); // DIMTXSTY
    Null(out);                               // DIMLDRBLK
    Null(out);                               // DIMBLK
    Null(out);                               // DIMBLK1
    Null(out);                               // DIMBLK2
    out.BS(uint16_t(-2));                    // DIMLWD: by block
    out.BS(uint16_t(-2));                    // DIMLWE
    // Tables and dictionaries.
    out.H(ioDwgRef::HardOwner, blockControl);
    out.H(ioDwgRef::HardOwner, layerControl);
    out.H(ioDwgRef::HardOwner, styleControl);
    out.H(ioDwgRef::HardOwner, linetypeControl);
    out.H(ioDwgRef::HardOwner, viewControl);
    out.H(ioDwgRef::HardOwner, ucsControl);
    out.H(ioDwgRef::HardOwner, viewportControl);
    out.H(ioDwgRef::HardOwner, appIdControl);
    out.H(ioDwgRef::HardOwner, dimStyleControl);
    out.H(ioDwgRef::HardOwner, vxControl);
    out.H(ioDwgRef::HardPointer, groupDictionary);
    out.H(ioDwgRef::HardPointer, mlineStyleDictionary);
    out.H(ioDwgRef::HardPointer, namedObjects);
    out.BS(1);  // TSTACKALIGN
    out.BS(70); // TSTACKSIZE
    out.TV(""); // HYPERLINKBASE
    out.TV(""); // STYLESHEET
    Null(out);  // layouts dictionary
    Null(out);  // plot settings dictionary
    Null(out);  // plot style names dictionary
    // Flags: lineweight by layer (29), lineweights shown off, xref editing on.
    out.BL(29 | 0x200);
    out.BS(inMM ? 4 : 1); // INSUNITS: millimetres or inches
    out.BS(0);            // CEPSNTYPE: by layer
    out.TV("");           // FINGERPRINTGUID
    out.TV("");           // VERSIONGUID
    out.H(ioDwgRef::HardPointer, paperSpace);
    out.H(ioDwgRef::HardPointer, modelSpace);
    out.H(ioDwgRef::HardPointer, linetypeByLayer);
    out.H(ioDwgRef::HardPointer, linetypeByBlock);
    out.H(ioDwgRef::HardPointer, linetypeContinuous);
    for (int k = 0; k < 4; ++k)
        out.BS(0); // unknown shorts of Release 14 on
}
