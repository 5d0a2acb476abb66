#include "util/utSSFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <gsf/gsf.h>
#include <mutex>
#include <new>
#include <unistd.h>
#include <unordered_set>

namespace {
// The first bytes of every compound file, and the size of its header.
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr qint64 kCompoundHeaderSize = 512;

// The library logs every inconsistency of a damaged file as a critical message on stderr; the
// callers already report such a file as one that cannot be read, so the log adds nothing.
void DropGsfLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void InitGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), DropGsfLog,
                              nullptr);
    });
}

bool IsAcceptablePath(const QString& path) {
    return !path.isEmpty() && path.size() <= utSSFile::kMaxPathLength;
}

QString Folded(const QString& name) {
    return name.toCaseFolded();
}

void Unref(void* object) {
    if (object)
        g_object_unref(object);
}
} // namespace

// One entered storage: an input directory while reading, an output directory while writing.
struct utSSFile::Level {
    GsfInfile* input = nullptr;
    GsfOutfile* output = nullptr;
    std::unordered_set<QString> childNames; // case-folded names created here

    Level(GsfInfile* in, GsfOutfile* out) : input(in), output(out) {}
    ~Level() {
        Unref(input);
        Unref(output);
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
};

// ---- utSSStream ----

utSSStream::~utSSStream() {
    Close();
}

bool utSSStream::Flush() {
    if (!m_output || m_data.isEmpty() || !m_file || m_file->m_pendingStreams.size() != 1)
        return true;
    const bool ok = gsf_output_write(m_output, size_t(m_data.size()),
                                     reinterpret_cast<const guint8*>(m_data.constData()));
    m_data.resize(0);
    return ok;
}

bool utSSStream::Close() {
    if (!m_open)
        return true;
    bool ok = true;
    if (m_output) {
        if (!m_data.isEmpty())
            ok = gsf_output_write(m_output, size_t(m_data.size()),
                                  reinterpret_cast<const guint8*>(m_data.constData()));
        ok = gsf_output_close(m_output) && ok;
        g_object_unref(m_output);
        m_output = nullptr;
    }
    if (m_file)
        m_file->StreamClosed(this);
    m_file = nullptr;
    m_open = false;
    m_data.clear();
    return ok;
}

// ---- utSSFile ----

utSSFile::utSSFile() = default;

utSSFile::~utSSFile() {
    Close();
}

bool utSSFile::IsValidElementName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    }
    return true;
}

bool utSSFile::IsStorageFile(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kCompoundHeaderSize)
        return false;
    const QByteArray head = file.read(sizeof kCompoundSignature);
    return head.size() == qsizetype(sizeof kCompoundSignature) &&
           std::equal(head.begin(), head.end(), std::begin(kCompoundSignature),
                      [](char a, unsigned char b) { return uint8_t(a) == b; });
}

bool utSSFile::Open(const QString& path, unsigned mode) {
    Close();
    if (!IsAcceptablePath(path) || (mode & kStgAccessMask) != STGM_READ)
        return false;
    InitGsf();
    const QByteArray name = QFile::encodeName(path);
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(name.constData(), &error);
    g_clear_error(&error);
    if (!input)
        return false;
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    g_clear_error(&error);
    g_object_unref(input); // the directory keeps its own reference
    if (!root)
        return false;
    m_stack.push_back(std::make_unique<Level>(root, nullptr));
    m_open = true;
    m_writing = false;
    m_path = path;
    m_fileSize = QFileInfo(path).size();
    return true;
}

bool utSSFile::Create(const QString& path, unsigned mode) {
    Close();
    const unsigned access = mode & kStgAccessMask;
    if (!IsAcceptablePath(path) || (access != STGM_WRITE && access != STGM_READWRITE))
        return false;
    if (!(mode & STGM_CREATE) && QFileInfo::exists(path))
        return false;
    InitGsf();
    const QByteArray name = QFile::encodeName(path);
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(name.constData(), &error);
    g_clear_error(&error);
    return StartWriting(sink, path);
}

bool utSSFile::CreateOn(int descriptor, const QString& path) {
    Close();
    const int copy = ::dup(descriptor);
    if (copy < 0)
        return false;
    FILE* stream = ::fdopen(copy, "wb");
    if (!stream) {
        ::close(copy);
        return false;
    }
    InitGsf();
    // gsf closes the stream with the sink.
    GsfOutput* sink = gsf_output_stdio_new_FILE(QFile::encodeName(path).constData(), stream, FALSE);
    if (!sink) {
        std::fclose(stream);
        return false;
    }
    return StartWriting(sink, path);
}

bool utSSFile::StartWriting(GsfOutput* sink, const QString& path) {
    if (!sink)
        return false;
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    if (!root) {
        gsf_output_close(sink);
        g_object_unref(sink);
        return false;
    }
    m_sink = sink;
    m_stack.push_back(std::make_unique<Level>(nullptr, root));
    m_open = true;
    m_writing = true;
    m_path = path;
    m_fileSize = 0;
    return true;
}

bool utSSFile::Close() {
    bool ok = ClosePendingStreams(nullptr);
    while (!m_stack.empty())
        ok = PopLevel() && ok;
    if (m_sink) {
        if (!gsf_output_is_closed(m_sink))
            ok = gsf_output_close(m_sink) && ok;
        g_object_unref(m_sink);
        m_sink = nullptr;
    }
    m_open = false;
    m_writing = false;
    m_path.clear();
    m_fileSize = 0;
    return ok;
}

bool utSSFile::PopLevel() {
    if (m_stack.empty())
        return true;
    bool ok = ClosePendingStreams(m_stack.back().get());
    if (GsfOutfile* output = m_stack.back()->output)
        ok = gsf_output_close(GSF_OUTPUT(output)) && ok;
    m_stack.pop_back();
    return ok;
}

bool utSSFile::ClosePendingStreams(const Level* level) {
    bool ok = true;
    // Closing a stream removes it from the list, so walk a copy.
    const std::vector<PendingStream> pending = m_pendingStreams;
    for (const PendingStream& entry : pending) {
        if (!level || entry.level == level)
            ok = entry.stream->Close() && ok;
    }
    return ok;
}

void utSSFile::StreamClosed(utSSStream* stream) {
    std::erase_if(m_pendingStreams, [stream](const PendingStream& entry) { return entry.stream == stream; });
}

bool utSSFile::CanAddChild(const QString& name) const {
    return IsValidElementName(name) && !m_stack.back()->childNames.contains(Folded(name));
}

bool utSSFile::CreateStorage(const QString& name, bool enter, unsigned mode) {
    if (!m_open || !m_writing || !CanAddChild(name))
        return false;
    Level& current = *m_stack.back();
    const QByteArray utf8 = name.toUtf8();
    GsfOutput* child = gsf_outfile_new_child(current.output, utf8.constData(), TRUE);
    if (!child)
        return false;
    current.childNames.insert(Folded(name));
    if (enter) {
        m_stack.push_back(std::make_unique<Level>(nullptr, GSF_OUTFILE(child)));
        return true;
    }
    const bool ok = gsf_output_close(child);
    g_object_unref(child);
    return ok;
}

bool utSSFile::CloseStorage() {
    if (m_stack.size() <= 1)
        return false;
    PopLevel();
    return true;
}

namespace {
// The child of `dir` called `name` without regard to case, as a new reference, or null.
GsfInput* FindChild(GsfInfile* dir, const QString& name) {
    const int count = gsf_infile_num_children(dir);
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(dir, i);
        if (childName && QString::fromUtf8(childName).compare(name, Qt::CaseInsensitive) == 0)
            return gsf_infile_child_by_index(dir, i);
    }
    return nullptr;
}

bool IsDirectory(GsfInput* input) {
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}
} // namespace

bool utSSFile::OpenStorage(const QString& name, unsigned mode) {
    if (!m_open || m_writing || !IsValidElementName(name))
        return false;
    GsfInput* child = FindChild(m_stack.back()->input, name);
    if (!child)
        return false;
    if (!IsDirectory(child)) {
        g_object_unref(child);
        return false;
    }
    m_stack.push_back(std::make_unique<Level>(GSF_INFILE(child), nullptr));
    return true;
}

bool utSSFile::CreateStream(const QString& name, utSSStream* stream, unsigned flags) {
    if (!stream || !m_open || !m_writing)
        return false;
    stream->Close();
    if (!CanAddChild(name))
        return false;
    Level& current = *m_stack.back();
    const QByteArray utf8 = name.toUtf8();
    GsfOutput* child = gsf_outfile_new_child(current.output, utf8.constData(), FALSE);
    if (!child)
        return false;
    current.childNames.insert(Folded(name));
    stream->m_open = true;
    stream->m_name = name;
    stream->m_data.clear();
    stream->m_output = child;
    stream->m_file = this;
    m_pendingStreams.push_back({stream, &current});
    return true;
}

bool utSSFile::OpenStream(const QString& name, utSSStream* stream, unsigned flags) {
    if (!stream || !m_open || m_writing)
        return false;
    stream->Close();
    if (!IsValidElementName(name))
        return false;
    GsfInput* child = FindChild(m_stack.back()->input, name);
    if (!child)
        return false;
    bool ok = false;
    QByteArray data;
    // A stream cannot hold more than the whole file; a larger stated size is damage.
    const gsf_off_t size = IsDirectory(child) ? -1 : gsf_input_size(child);
    if (size >= 0 && size <= m_fileSize) {
        try {
            data = QByteArray(qsizetype(size), Qt::Uninitialized);
            ok = size == 0 ||
                 gsf_input_read(child, size_t(size), reinterpret_cast<guint8*>(data.data())) != nullptr;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    g_object_unref(child);
    if (!ok)
        return false;
    stream->m_open = true;
    stream->m_name = name;
    stream->m_data = std::move(data);
    return true;
}
