#pragma once
// Puts the drawing toolbox's forms behind the application: the job-setup form for "Set Job
// Dimensions and Origin" and for every new document.  Called once at start-up, after the
// application has started.
class TolvaneFormHost;

void uiRegisterDrawingForms(TolvaneFormHost& host);
