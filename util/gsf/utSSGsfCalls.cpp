// The compound-file calls of utSSFile on libgsf: the library util/ loads at the first compound file.
#include "util/utSSCalls.h"

#include <gsf/gsf.h>
#include <mutex>

namespace {
// The library logs every inconsistency of a damaged file as a critical message on stderr; the
// callers already report such a file as one that cannot be read, so the log adds nothing.
void DropGsfLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Both ways of creating a sink and the opening of a root come through here first, because libgsf
// must be set up before its objects are made; call_once keeps this to one run even when threads
// race.
void InitGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), DropGsfLog,
                              nullptr);
    });
}

// The handle is the library object's own address, so a null result of the library passes through
// as a null handle.
template <typename T> utSSHandle* Handle(T* object) {
    return reinterpret_cast<utSSHandle*>(object);
}
GsfInput* Input(utSSHandle* handle) {
    return GSF_INPUT(handle);
}
GsfOutput* Output(utSSHandle* handle) {
    return GSF_OUTPUT(handle);
}

// Answers null both when the path cannot be opened and when its content is no compound file.
utSSHandle* OpenRoot(const char* path) {
    InitGsf();
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(path, &error);
    // Frees the error and sets it back to null, which GLib requires before the same variable goes
    // into the next call.
    g_clear_error(&error);
    if (!input)
        return nullptr;
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    g_clear_error(&error);
    g_object_unref(input); // the storage keeps its own reference
    return Handle(root);
}

// A handle that is no GsfInfile gives -1, which tells it from an empty storage with 0.
int ChildCount(utSSHandle* handle) {
    return GSF_IS_INFILE(handle) ? gsf_infile_num_children(GSF_INFILE(handle)) : -1;
}

const char* ChildName(utSSHandle* storage, int index) {
    return gsf_infile_name_by_index(GSF_INFILE(storage), index);
}

utSSHandle* Child(utSSHandle* storage, int index) {
    return Handle(gsf_infile_child_by_index(GSF_INFILE(storage), index));
}

int64_t Size(utSSHandle* stream) {
    return gsf_input_size(Input(stream));
}

// A read of more bytes than remain fails as a whole; there is no partial count.
bool Read(utSSHandle* stream, size_t count, unsigned char* into) {
    return gsf_input_read(Input(stream), count, into) != nullptr;
}

utSSHandle* CreateSink(const char* path) {
    InitGsf();
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path, &error);
    g_clear_error(&error);
    return Handle(sink);
}

// FALSE for keep_open hands the FILE over: closing the sink closes it too, so the caller must not.
utSSHandle* CreateSinkOn(const char* name, FILE* stream) {
    InitGsf();
    return Handle(gsf_output_stdio_new_FILE(name, stream, FALSE));
}

utSSHandle* RootOn(utSSHandle* sink) {
    return Handle(gsf_outfile_msole_new(Output(sink)));
}

utSSHandle* NewChild(utSSHandle* storage, const char* name, bool isStorage) {
    return Handle(gsf_outfile_new_child(GSF_OUTFILE(storage), name, isStorage ? TRUE : FALSE));
}

bool Write(utSSHandle* output, size_t count, const unsigned char* bytes) {
    return gsf_output_write(Output(output), count, bytes);
}

// Finishes the output but keeps the reference, which Release gives back separately.
bool Close(utSSHandle* output) {
    return gsf_output_close(Output(output));
}

bool IsClosed(utSSHandle* output) {
    return gsf_output_is_closed(Output(output));
}

void Release(utSSHandle* handle) {
    if (handle)
        g_object_unref(handle);
}

// The entries go by position, and Close and IsClosed share a signature, so swapping them would
// still compile.
constexpr utSSCalls kCalls = {OpenRoot,     ChildCount, ChildName, Child, Size,  Read,     CreateSink,
                              CreateSinkOn, RootOn,     NewChild,  Write, Close, IsClosed, Release};
} // namespace

extern "C" __attribute__((visibility("default"))) const utSSCalls* utSSCallsTable() {
    return &kCalls;
}
