# Writes the linker's dynamic list for a program that loads libraries of ours later on: the names
# each library leaves undefined (its calls into the program) and the ones it defines with vague
# linkage (inline functions, template instances), which the program's copy must keep answering,
# as a single copy of their state.  Exporting only these keeps the program's dynamic symbol table
# small, which every symbol look-up of the start walks; the full symbol table stays in the file
# for debuggers and for naming a crash report's addresses.
# Run as: cmake -DLIBRARIES=<lib;lib;...> -DOUTPUT=<list file> -P ExportedSymbols.cmake
include(${CMAKE_CURRENT_LIST_DIR}/DynamicSymbols.cmake)
set(names "")
foreach(library IN LISTS LIBRARIES)
  # Undefined or vague names; ours carry no version.
  gravix_dynamic_names(${library} "UWVu" library_names)
  list(APPEND names ${library_names})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "the loaded libraries name no symbols: nothing to export")
endif()
set(text "{\n")
foreach(name IN LISTS names)
  string(APPEND text "  ${name};\n")
endforeach()
string(APPEND text "};\n")
# Written only when it changed, so that an unchanged list does not link the program again.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)
