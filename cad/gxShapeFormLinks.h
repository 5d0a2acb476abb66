#pragma once
// What the shape drawing tools need of their drawing forms.  A form implements its interface
// besides being a QObject; the tool finds it through gxCadTool::GetOpenForm and a cross-cast, so
// the tools work (and are tested) with fakes and without the forms library.
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

class gxCadObject;

class gxShapeFormLink {
public:
    virtual ~gxShapeFormLink() = default;
    // The form edits such an object when it is selected (a click on it selects it).
    virtual bool CanEdit(const gxCadObject* object) const = 0;
};

class gxRectangleEllipseFormLink : public gxShapeFormLink {
public:
    // Negative: concave corners.
    virtual double GetSignedCornerRadius() const = 0;
    virtual void SetFromBox(const geBox2& box, double signedCornerRadius) = 0;
    virtual void SetAnchor(const gePoint2& point) = 0;
    // The form's create command with its fields.
    virtual void OnApply() = 0;
};

class gxCircleFormLink : public gxShapeFormLink {
public:
    virtual void SetFromBox(const geBox2& box) = 0;
    virtual void SetCentre(const gePoint2& centre) = 0;
    virtual void Create(bool selectNew) = 0;
};

class gxRegularShapeFormLink : public gxShapeFormLink {
public:
    // Reads the form's controls into its values.
    virtual void ReadFields() = 0;
    virtual void SetCentreAndRadius(const gePoint2& centre, double radius) = 0;
    virtual bool CreateAtPoint(const gePoint2& point, bool selectNew) = 0;
};

class gxPolygonFormLink : public gxRegularShapeFormLink {
public:
    virtual int GetSides() const = 0;
};

class gxStarFormLink : public gxRegularShapeFormLink {
public:
    virtual int GetPoints() const = 0;
    // The inner radius as a percentage of the outer one.
    virtual double GetInnerPercent() const = 0;
};

class gxPolylineFormLink {
public:
    virtual ~gxPolylineFormLink() = default;
    virtual void OnCursorMoved(const gePoint2& point) = 0;
    // The form's Close command (it gives the select tool back).
    virtual void Close() = 0;
};

// Fillet types of the fillet form.
enum gxFilletType : int { kGxFilletNormal = 0, kGxFilletDogBone = 1, kGxFilletTBone = 2 };

class gxFilletFormLink {
public:
    virtual ~gxFilletFormLink() = default;
    // The radius to build with (the dog-bone type gives its field times the square root of 2).
    virtual double GetFilletRadius() const = 0;
    virtual int GetFilletType() const = 0;
};

class gxTextFormLink {
public:
    virtual ~gxTextFormLink() = default;
    // The box the form lays its text out in, when the form shows it; false otherwise.
    virtual bool GetShownLayoutBox(geBox2& box) const = 0;
};
