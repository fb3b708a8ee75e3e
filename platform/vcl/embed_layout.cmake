# cmake -DINPUT=<file.dfm> -DOUTPUT=<header> -DFILE_NAME=<name> -DVARIABLE=<kName> -P embed_layout.cmake
# Every byte is written as a \x escape, so no text of the layout can end the literal.
include(${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake)
vcl_bytes_as_view(${INPUT} bytes)
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${FILE_NAME}; edit that file instead.\n"
  "#pragma once\n\n"
  "#include \"vcl.h\"\n\n"
  "inline constexpr LayoutText ${VARIABLE}{\"${FILE_NAME}\", ${bytes}};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
