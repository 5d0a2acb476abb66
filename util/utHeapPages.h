#pragma once
// Gives the general heap's free pages back to the system.  Once a process has freed a large block,
// glibc raises its threshold for mapping blocks of their own, so the next large temporary buffers
// (a reader's chunks of text) come from the heap and their pages stay resident after they are
// freed; a job that then builds a large document holds them at its peak for nothing.  A reader
// calls this once its temporaries are gone and before the document grows.  Nothing happens on
// other C libraries.
void utReturnFreeHeapPages();
