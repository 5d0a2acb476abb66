/*
 * Serves a compound file as a stack of entered storages, with the real work done through a table
 * of library calls loaded on demand. Opening or creating pushes a root level, and storages and
 * streams are then looked up or made in the top level only. A stream being read is copied whole
 * into memory and keeps no tie to the file, while a stream being written stays registered with it
 * until closed. Closing runs from the inside out: pending streams first, then the storages from
 * deepest to root, then the sink.
 */
#include "util/utSSFile.h"

#include "util/utLibraryEntry.h"
#include "util/utSSCalls.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <new>
#include <unistd.h>
#include <unordered_set>

namespace {
// The first bytes of every compound file, and the size of its header.
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr qint64 kCompoundHeaderSize = 512;

// The compound-file library's calls, loaded on the first call; null when it cannot be loaded
// (a file then cannot be opened or created, which the callers report as such).
const utSSCalls* Gsf() {
    // Initialised once, even when several threads call, so a failed load is remembered and not
    // tried again.
    static const utSSCalls* const calls = [] {
        using Entry = const utSSCalls* (*)();
        const auto entry = reinterpret_cast<Entry>(
            utResolveLibraryEntry({GRAVIX_SS_LIBRARY_NAME, GRAVIX_SS_LIBRARY_BUILT, kSSCallsEntry}, nullptr));
        return entry ? entry() : nullptr;
    }();
    return calls;
}

bool IsAcceptablePath(const QString& path) {
    // QString counts UTF-16 units, so a path of 259 passes and one of 260 is refused.
    return !path.isEmpty() && path.size() <= utSSFile::kMaxPathLength;
}

QString Folded(const QString& name) {
    return name.toCaseFolded();
}

void Unref(utSSHandle* object) {
    // A handle that is not null came from the table, so Gsf() cannot be null past this test.
    if (object)
        Gsf()->release(object);
}
} // namespace

// One entered storage: an input directory while reading, an output directory while writing.
struct utSSFile::Level {
    // Owned references. One of the two is set, by whether the file is read or written, and the
    // destructor releases it.
    utSSHandle* input = nullptr;
    utSSHandle* output = nullptr;
    std::unordered_set<QString> childNames; // case-folded names created here

    Level(utSSHandle* in, utSSHandle* out) : input(in), output(out) {}
    ~Level() {
        Unref(input);
        Unref(output);
    }
    // A copy would release the same references twice.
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
    const bool ok = Gsf()->write(m_output, size_t(m_data.size()),
                                 reinterpret_cast<const unsigned char*>(m_data.constData()));
    // The bytes go even when the write failed, so Close will not send them again and the caller
    // must heed this answer.
    m_data.resize(0);
    return ok;
}

bool utSSStream::Close() {
    if (!m_open)
        return true;
    bool ok = true;
    if (m_output) {
        if (!m_data.isEmpty())
            ok = Gsf()->write(m_output, size_t(m_data.size()),
                              reinterpret_cast<const unsigned char*>(m_data.constData()));
        // The close stands before `&& ok`, so a failed write does not skip it.
        ok = Gsf()->close(m_output) && ok;
        Gsf()->release(m_output);
        m_output = nullptr;
    }
    // Takes the stream off the file's list, so that the file does not reach for it once its owner
    // has destroyed it.
    if (m_file)
        m_file->StreamClosed(this);
    m_file = nullptr;
    m_open = false;
    // This also drops the bytes of a stream that was read, so GetData is empty afterwards.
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
    // A file shorter than 512 bytes is refused here even if it begins with the signature.
    if (!file.open(QIODevice::ReadOnly) || file.size() < kCompoundHeaderSize)
        return false;
    const QByteArray head = file.read(sizeof kCompoundSignature);
    // Where char is signed, the byte 0xD0 would compare as -48; the cast makes it 208 again.
    return head.size() == qsizetype(sizeof kCompoundSignature) &&
           std::equal(head.begin(), head.end(), std::begin(kCompoundSignature),
                      [](char a, unsigned char b) { return uint8_t(a) == b; });
}

bool utSSFile::Open(const QString& path, unsigned mode) {
    Close();
    // Just the two access bits count: STGM_SHARE_EXCLUSIVE (0x10) masks to 0 and passes as
    // STGM_READ, while STGM_READWRITE (0x2) is refused.
    if (!IsAcceptablePath(path) || (mode & kStgAccessMask) != STGM_READ || !Gsf())
        return false;
    utSSHandle* root = Gsf()->openRoot(QFile::encodeName(path).constData());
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
    if ((!(mode & STGM_CREATE) && QFileInfo::exists(path)) || !Gsf())
        return false;
    return StartWriting(Gsf()->createSink(QFile::encodeName(path).constData()), path);
}

bool utSSFile::CreateOn(int descriptor, const QString& path) {
    Close();
    if (!Gsf())
        return false;
    // Closing a FILE closes its descriptor, hence the duplicate. Both descriptors share one file
    // position, so writing moves the caller's too.
    const int copy = ::dup(descriptor);
    if (copy < 0)
        return false;
    FILE* stream = ::fdopen(copy, "wb");
    if (!stream) {
        ::close(copy);
        return false;
    }
    // The library closes the stream with the sink.
    utSSHandle* sink = Gsf()->createSinkOn(QFile::encodeName(path).constData(), stream);
    // Without a sink nothing owns the stream, so it is closed here. Past this point it goes with
    // the sink, also when StartWriting fails.
    if (!sink) {
        std::fclose(stream);
        return false;
    }
    return StartWriting(sink, path);
}

bool utSSFile::StartWriting(utSSHandle* sink, const QString& path) {
    if (!sink)
        return false;
    utSSHandle* root = Gsf()->rootOn(sink);
    // No member has been set yet, so letting the sink go is enough to leave the file closed.
    if (!root) {
        Gsf()->close(sink);
        Gsf()->release(sink);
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
    // A failure is remembered in ok but stops nothing, so everything is still closed and released.
    // On a file that is not open there is nothing to do and the answer is true, which lets Open
    // and Create begin with this call.
    bool ok = ClosePendingStreams(nullptr);
    while (!m_stack.empty())
        ok = PopLevel() && ok;
    if (m_sink) {
        if (!Gsf()->isClosed(m_sink))
            ok = Gsf()->close(m_sink) && ok;
        Gsf()->release(m_sink);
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
    // The level's address picks out its streams, which must be written before their storage
    // closes. Streams of outer storages stay pending.
    bool ok = ClosePendingStreams(m_stack.back().get());
    if (utSSHandle* output = m_stack.back()->output)
        ok = Gsf()->close(output) && ok;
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
    // Reading the top of the stack needs an open file, so callers test m_open first. Once "Data"
    // exists, "DATA" folds to the same name and is refused.
    return IsValidElementName(name) && !m_stack.back()->childNames.contains(Folded(name));
}

bool utSSFile::CreateStorage(const QString& name, bool enter, unsigned mode) {
    if (!m_open || !m_writing || !CanAddChild(name))
        return false;
    Level& current = *m_stack.back();
    const QByteArray utf8 = name.toUtf8();
    utSSHandle* child = Gsf()->newChild(current.output, utf8.constData(), true);
    if (!child)
        return false;
    // Recorded only after the child exists, so a failed attempt leaves the name free for another
    // try.
    current.childNames.insert(Folded(name));
    if (enter) {
        // The new level takes over the reference and releases it when popped.
        m_stack.push_back(std::make_unique<Level>(nullptr, child));
        return true;
    }
    // A storage that is not entered is closed at once and so stays empty.
    const bool ok = Gsf()->close(child);
    Gsf()->release(child);
    return ok;
}

bool utSSFile::CloseStorage() {
    // The root is left to Close, which must finish the sink as well.
    if (m_stack.size() <= 1)
        return false;
    PopLevel();
    return true;
}

namespace {
// The child of `dir` called `name` without regard to case, as a new reference, or null.
utSSHandle* FindChild(utSSHandle* dir, const QString& name) {
    const int count = Gsf()->childCount(dir);
    for (int i = 0; i < count; ++i) {
        const char* childName = Gsf()->childName(dir, i);
        if (childName && QString::fromUtf8(childName).compare(name, Qt::CaseInsensitive) == 0)
            return Gsf()->child(dir, i);
    }
    return nullptr;
}

bool IsDirectory(utSSHandle* input) {
    return Gsf()->childCount(input) >= 0;
}
} // namespace

bool utSSFile::OpenStorage(const QString& name, unsigned mode) {
    if (!m_open || m_writing || !IsValidElementName(name))
        return false;
    utSSHandle* child = FindChild(m_stack.back()->input, name);
    if (!child)
        return false;
    // FindChild matches streams too, so one of that name is turned away here and its reference
    // dropped.
    if (!IsDirectory(child)) {
        Gsf()->release(child);
        return false;
    }
    m_stack.push_back(std::make_unique<Level>(child, nullptr));
    return true;
}

bool utSSFile::CreateStream(const QString& name, utSSStream* stream, unsigned flags) {
    if (!stream || !m_open || !m_writing)
        return false;
    // Closed before the name is checked, so the object's earlier stream is finished even if this
    // call is then refused.
    stream->Close();
    if (!CanAddChild(name))
        return false;
    Level& current = *m_stack.back();
    const QByteArray utf8 = name.toUtf8();
    utSSHandle* child = Gsf()->newChild(current.output, utf8.constData(), false);
    if (!child)
        return false;
    current.childNames.insert(Folded(name));
    stream->m_open = true;
    stream->m_name = name;
    stream->m_data.clear();
    stream->m_output = child;
    stream->m_file = this;
    // The address stays good while the stack grows, because the stack holds pointers to its
    // levels.
    m_pendingStreams.push_back({stream, &current});
    return true;
}

bool utSSFile::OpenStream(const QString& name, utSSStream* stream, unsigned flags) {
    if (!stream || !m_open || m_writing)
        return false;
    stream->Close();
    if (!IsValidElementName(name))
        return false;
    utSSHandle* child = FindChild(m_stack.back()->input, name);
    if (!child)
        return false;
    bool ok = false;
    QByteArray data;
    // A stream cannot hold more than the whole file; a larger stated size is damage.
    const int64_t size = IsDirectory(child) ? -1 : Gsf()->size(child);
    // With a file of 4096 bytes, a stated size of 5000 is refused before memory is asked for, as
    // is the -1 given to a storage.
    if (size >= 0 && size <= m_fileSize) {
        try {
            data = QByteArray(qsizetype(size), Qt::Uninitialized);
            ok = size == 0 || Gsf()->read(child, size_t(size), reinterpret_cast<unsigned char*>(data.data()));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // The bytes are already copied. The stream gets neither m_output nor m_file, so it may outlive
    // this file.
    Gsf()->release(child);
    if (!ok)
        return false;
    stream->m_open = true;
    stream->m_name = name;
    stream->m_data = std::move(data);
    return true;
}
