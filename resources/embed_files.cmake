# Writes OUTPUT, a C++ source holding every file of INPUTS (named NNN_name.ext)
# as a byte array, and a table from the number NNN to its array.
# Run as: cmake -DOUTPUT=file.cpp -DINPUTS="a;b;c" -P embed_files.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED OUTPUT OR NOT DEFINED INPUTS)
  message(FATAL_ERROR "embed_files.cmake needs OUTPUT and INPUTS")
endif()

set(arrays "")
set(entries "")
set(seen "")
foreach(input IN LISTS INPUTS)
  get_filename_component(name ${input} NAME)
  if(NOT name MATCHES "^([0-9][0-9][0-9])_")
    message(FATAL_ERROR "${name}: a resource file name starts with its three-digit number")
  endif()
  set(number ${CMAKE_MATCH_1})
  if(number IN_LIST seen)
    message(FATAL_ERROR "${name}: resource number ${number} is taken twice")
  endif()
  list(APPEND seen ${number})
  math(EXPR value "${number}")

  file(READ ${input} hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    message(FATAL_ERROR "${name} is empty")
  endif()
  # Sixteen bytes a line, each as 0xNN.
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
         "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "// ${name}\nconst unsigned char file${number}[] = {\n${bytes}\n};\n\n")
  string(APPEND entries "    {${value}, file${number}, sizeof(file${number})},\n")
endforeach()

set(content "// Generated from the files in resources/png at build time; do not edit.\n\
#include \"resources/embedded_resources.h\"\n\
\n\
namespace flm {\n\
namespace {\n\
\n\
${arrays}}  // namespace\n\
\n\
const EmbeddedResourceEntry kEmbeddedPngTable[] = {\n\
${entries}};\n\
const std::size_t kEmbeddedPngCount = sizeof(kEmbeddedPngTable) / sizeof(kEmbeddedPngTable[0]);\n\
\n\
}  // namespace flm\n")

# Leave an unchanged file alone so that nothing depending on it is rebuilt.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
