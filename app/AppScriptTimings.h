#pragma once
// How long the user's own scripts and waited gadget programs are given; tests pass short ones.
struct AppScriptTimings {
    // A waited program is no longer waited for after this (it keeps running, its script never
    // runs).
    int programWaitMs = 600'000;
    // A script the user runs (a gadget, a pasted script) shows Cancel once it ran this long.
    int scriptCancelAfterMs = 30'000;
};
