// The "luaDirRead" binding module: the folder scanner for scripts.
#include "script/luaBindingRegistry.h"
#include "util/utDirRead.h"
#include "util/utTextConvert.h"

#include <luabind/luabind.hpp>
#include <string>

namespace {
// The Name property is the entry's path member, converted to a std::string that Lua then copies.
std::string DirEntryName(const utDirEntry& entry) {
    return utChar_LPCSTR(entry.path).toStdString();
}
std::string FileEntryName(const utFileEntry& entry) {
    return utChar_LPCSTR(entry.path).toStdString();
}
// The whole size: a script number holds every byte count exactly up to 2^53.
double FileEntrySize(const utFileEntry& entry) {
    // Lua numbers are doubles, and an int would be too small: a file of 3,000,000,000 bytes
    // already exceeds its range.
    return double(entry.size);
}
bool FileEntryIsDirectory(const utFileEntry& entry) {
    return entry.isFolder != 0;
}

bool BuildDirectoryList(utDirRead& reader, const std::string& path, bool withSubfolders) {
    return reader.SetFolder(utChar_LPCTSTR(path.c_str()), withSubfolders);
}
bool GetFiles(utDirRead& reader, const std::string& pattern, bool files, bool folders) {
    return reader.ReadFiles(utChar_LPCTSTR(pattern.c_str()), files, folders);
}
// The key is a plain int because luabind's enum_ values are integers in Lua; scripts pass for
// example DirectoryReader.SORT_SIZE.
bool SortFiles(utDirRead& reader, int key, bool descending) {
    return reader.SortEntries(key, descending);
}
int NumberOfDirs(const utDirRead& reader) {
    // Narrowed to int to match the index type of DirAtIndex, so a script can loop from 1 to this
    // count inclusive.
    return int(reader.GetFolderCount());
}
int NumberOfFiles(const utDirRead& reader) {
    return int(reader.GetFileCount());
}
// Counting from 1; 0, negative and too large indexes give the reader's empty entry.  A copy, the
// script's own: the reader's entries go when it clears, scans again or is collected.
utDirEntry DirAtIndex(const utDirRead& reader, int index) {
    // The test must come before the cast: -1 turned straight into unsigned would be 4294967295.
    // Here -1 and 0 both become 0, while 3 stays 3.
    return reader.GetFolder(index < 1 ? 0u : unsigned(index));
}
utFileEntry FileAtIndex(const utDirRead& reader, int index) {
    return reader.GetFile(index < 1 ? 0u : unsigned(index));
}

bool RegisterDirRead(lua_State* L) {
    if (!L)
        return false;
    using luabind::value;
    // DirAtIndex and FileAtIndex return entries by value, so both entry classes have to be
    // registered along with the reader; otherwise luabind could not hand the copies to Lua. Entry
    // properties have getters only and are read-only in scripts.
    luabind::module(L)[(luabind::class_<utDirEntry>("DirectoryEntry")
                            .def(luabind::constructor<>())
                            .property("Name", &DirEntryName),
                        luabind::class_<utFileEntry>("FileEntry")
                            .def(luabind::constructor<>())
                            .property("Name", &FileEntryName)
                            .property("Size", &FileEntrySize)
                            .property("IsDirectory", &FileEntryIsDirectory),
                        luabind::class_<utDirRead>("DirectoryReader")
                            .def(luabind::constructor<>())
                            .enum_("SortKey")[(value("SORT_NONE", utDirRead::kSortNone),
                                               value("SORT_ALPHA", utDirRead::kSortAlpha),
                                               value("SORT_WRITE_DATE", utDirRead::kSortWriteDate),
                                               value("SORT_SIZE", utDirRead::kSortSize))]
                            .def("BuildDirectoryList", &BuildDirectoryList)
                            .def("GetFiles", &GetFiles)
                            .def("ClearDirs", &utDirRead::ClearFolders)
                            .def("ClearFiles", &utDirRead::ClearFiles)
                            .def("SortDirs", &utDirRead::SortFolders)
                            .def("SortFiles", &SortFiles)
                            .def("NumberOfDirs", &NumberOfDirs)
                            .def("DirAtIndex", &DirAtIndex)
                            .def("NumberOfFiles", &NumberOfFiles)
                            .def("FileAtIndex", &FileAtIndex))];
    return true;
}

// No other module is named, since the functions here use only this module's three classes and
// plain Lua values.
const luaBindingModule kDirReadModule("luaDirRead", &RegisterDirRead);
} // namespace
