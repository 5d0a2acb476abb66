#pragma once
// Scripts' HTML dialogs live in a library of their own (script/gui), loaded when the first page
// opens: it brings Qt WebEngine and Qt Quick, which the program's start should not pay for.
#include "script/document/luaHtmlDialogPage.h"

// Shows pages through that library, loading it on the first call.  A library that cannot be
// loaded is reported through the call's sink, and the page is not shown.
luaHtmlDialogShower AppHtmlDialogFromLibrary();
