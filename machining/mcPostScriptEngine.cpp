/*
 * Holds the process's single script engine pointer, null until one is set, so registration must
 * precede lookup.
 */
#include "machining/mcPostScriptEngine.h"

namespace {
mcPostScriptEngine* g_engine = nullptr;
} // namespace

mcPostScriptEngine* mcSetPostScriptEngine(mcPostScriptEngine* engine) {
    mcPostScriptEngine* previous = g_engine;
    g_engine = engine;
    return previous;
}

mcPostScriptEngine* mcGetPostScriptEngine() {
    return g_engine;
}
