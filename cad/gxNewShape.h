#pragma once
// A shape drawn by a tool or typed into a form goes into the drawing the same way: on the
// active layer (shown again when hidden), as one creation step, and selected when asked.
#include <memory>

class gxCadDocument;
class gxCadObject;

// The object as placed, or null (nothing changed) without an active layer.
gxCadObject* gxAddNewShape(gxCadDocument& document, std::unique_ptr<gxCadObject> object, int undoText,
                           bool select);
