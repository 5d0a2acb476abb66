#pragma once
// Turns the flattened PostScript that pstoedit writes (its "ps" format: every path as moveto,
// lineto, curveto and closepath, then stroke, fill or eofill) into the tagged path text the
// PostScript importer reads:
//
//   <Page Number="1">          (pages counted by showpage, named before their first path)
//   <ExtraJobInfo PageSize="612,792">
//   <Stroke>  (or <Fill>)
//   <Path Type="Moveto" Value="x,y">
//   <Path Type="Lineto" Value="x,y">
//   <Path Type="Curveto" Value="x1,y1,x2,y2,x3,y3">
//   <Path Type="Close">
//   </Stroke> (or </Fill>)
//
// Coordinates are divided by `scale` (pstoedit is run scaled up, since it writes few decimals).
// Everything else (colours, line styles, images, text drawn as text) is left out.
#include <QByteArray>

QByteArray ioPstoeditToTaggedText(const QByteArray& flattened, double scale);
