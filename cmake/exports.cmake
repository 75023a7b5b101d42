# What each library exports on Windows, by ordinal only: the one list from which the
# module-definition files are made. Each entry is NAME ARGUMENT-BYTES ORDINAL; the argument bytes
# make the __stdcall name (NAME@BYTES), so a wrong count fails the link instead of exporting
# nothing.
set(pxtif_exports_pxtif60n
    "DllMain 12 1"
    "fltInfo 4 100"
    "fltLoad 4 101"
    "fltSave 4 102"
    "fltComment 4 103")

# The kernel's ten operations; its test facilities follow from 300 on.
set(pxtif_exports_pxkrn60n
    "krnInitBitmap 16 146"
    "krnUpdatePalette 4 183"
    "krnAlloc 4 203"
    "krnAllocEx 8 204"
    "krnFree 4 208"
    "krnClose 4 217"
    "krnOpen 12 218"
    "krnRead 12 219"
    "krnSeek 12 220"
    "krnWrite 12 221"
    "krnTestFailCall 12 300"
    "krnTestShortTransfer 16 301"
    "krnTestReset 0 302"
    "krnTestCallCount 4 303"
    "krnTestReadAccount 4 304"
    "krnTestResetPeak 0 305"
    "krnTestMemoryFile 12 306"
    "krnTestMemoryFileBytes 12 307"
    "krnTestDropMemoryFile 4 308")

set(pxtif_exports_pxfax60n
    "faxLoad 32 202"
    "faxSave 48 203")

# Writes the module-definition file of a library into the build tree and gives its path.
function(pxtif_module_definition product library_name out_var)
  set(text "LIBRARY ${library_name}.dll\nEXPORTS\n")
  foreach(entry IN LISTS pxtif_exports_${product})
    separate_arguments(fields UNIX_COMMAND "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 bytes)
    list(GET fields 2 ordinal)
    string(APPEND text "    ${name}@${bytes} @${ordinal} NONAME\n")
  endforeach()
  set(path ${CMAKE_BINARY_DIR}/exports/${library_name}.def)
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}")
  set(${out_var} ${path} PARENT_SCOPE)
endfunction()

# The ordinals as text, for tests that read a DLL's export table: "NAME=ORDINAL,NAME=ORDINAL,..."
function(pxtif_export_ordinals product out_var)
  set(result "")
  foreach(entry IN LISTS pxtif_exports_${product})
    separate_arguments(fields UNIX_COMMAND "${entry}")
    list(GET fields 0 name)
    list(GET fields 2 ordinal)
    list(APPEND result "${name}=${ordinal}")
  endforeach()
  list(JOIN result "," result)
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()
