#pragma once
// Puts the drawing tools' dialogs and forms behind the application: the snap settings (F4), the
// guide, node and bitmap property dialogs and the polyline form beside the polyline tool.
// Called by uiRegisterDrawingForms.
class TolvaneFormHost;

void uiRegisterToolDialogs(TolvaneFormHost& host);
