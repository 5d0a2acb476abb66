#pragma once
// The former name of NewDocumentRequest, kept only until the branches still using it have
// moved over.
#include "app/document/NewDocumentRequest.h"

using NewJobTemplate = NewDocumentRequest;
