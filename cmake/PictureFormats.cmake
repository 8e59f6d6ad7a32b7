# The picture formats, read from their one table (src/platform/pictures/formats.tsv).
# Sets, for the rest of the build:
#   VELLAMORA_PICTURE_EXTENSIONS   the extensions, lower case, in the table's order
#   VELLAMORA_GALLERY_EXTENSIONS   those the galleries list, in their mask's order
#   VELLAMORA_PICTURE_MIME_TYPES   the formats' MIME types, each once, in the table's order
#   VELLAMORA_FUZZ_TARGETS         the decoders' fuzz targets, each once
#   VELLAMORA_GENERATED_INCLUDE_DIR  where platform/pictures/PictureFormats.h is made
# and makes that header, which the loader and the command line are built from.
# Included by the top-level project and by the fuzz targets' own project.

get_filename_component(_formats_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(_formats_table ${_formats_root}/src/platform/pictures/formats.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_formats_table})

set(VELLAMORA_PICTURE_EXTENSIONS)
set(VELLAMORA_PICTURE_MIME_TYPES)
set(VELLAMORA_FUZZ_TARGETS)
set(_formats_decoders)
set(_formats_rows)
set(_formats_gallery)

file(STRINGS ${_formats_table} _formats_lines)
foreach(_line IN LISTS _formats_lines)
  if(_line MATCHES "^#" OR _line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" _row "${_line}")
  list(LENGTH _row _columns)
  if(NOT _columns EQUAL 6)
    message(FATAL_ERROR "${_formats_table}: a row needs 6 columns separated by tabs: ${_line}")
  endif()
  list(GET _row 0 _extension)
  list(GET _row 1 _decoder)
  list(GET _row 2 _mime)
  list(GET _row 3 _gallery)
  list(GET _row 4 _ahead)
  list(GET _row 5 _fuzz)
  string(TOLOWER "${_extension}" _extension)

  list(APPEND VELLAMORA_PICTURE_EXTENSIONS ${_extension})
  string(REPLACE "," ";" _mime "${_mime}")
  list(APPEND VELLAMORA_PICTURE_MIME_TYPES ${_mime})
  list(APPEND VELLAMORA_FUZZ_TARGETS ${_fuzz})
  list(APPEND _formats_decoders ${_decoder})
  if(NOT _gallery STREQUAL "-")
    list(APPEND _formats_gallery "${_gallery}:${_extension}")
  endif()
  if(_ahead STREQUAL "yes")
    set(_ahead true)
  elseif(_ahead STREQUAL "no")
    set(_ahead false)
  else()
    message(FATAL_ERROR "${_formats_table}: ahead is yes or no: ${_line}")
  endif()
  string(APPEND _formats_rows "    {\"${_extension}\", ${_decoder}, ${_ahead}},\n")
endforeach()
list(REMOVE_DUPLICATES VELLAMORA_PICTURE_MIME_TYPES)
list(REMOVE_DUPLICATES VELLAMORA_FUZZ_TARGETS)
list(REMOVE_DUPLICATES _formats_decoders)

# The gallery column is a place in the mask: sorted by it (places 1 to 9).
list(SORT _formats_gallery)
set(VELLAMORA_GALLERY_EXTENSIONS)
foreach(_entry IN LISTS _formats_gallery)
  string(REGEX REPLACE "^[0-9]+:" "" _extension "${_entry}")
  list(APPEND VELLAMORA_GALLERY_EXTENSIONS ${_extension})
endforeach()

set(_formats_declarations)
foreach(_decoder IN LISTS _formats_decoders)
  string(APPEND _formats_declarations
         "Decoded ${_decoder}(const QString& path, const DecodeRequest& request);\n")
endforeach()
list(JOIN VELLAMORA_PICTURE_EXTENSIONS ", " _formats_text)
list(JOIN VELLAMORA_GALLERY_EXTENSIONS "\", \"" _formats_gallery_text)

set(VELLAMORA_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${VELLAMORA_GENERATED_INCLUDE_DIR}/platform/pictures/PictureFormats.h
     @ONLY CONTENT [=[
#pragma once
// Made by cmake/PictureFormats.cmake from src/platform/pictures/formats.tsv:
// change the table, not this file.

#include "platform/pictures/Decoded.h"

#include <QString>

namespace platform::pictures {

// The decoders the table names (each declared again in its own header).
@_formats_declarations@
struct PictureFormat {
    const char* extension;  // lower case
    Decoded (*decode)(const QString& path, const DecodeRequest& request);
    bool decodedAhead;  // the loader decodes it ahead of a click
};

inline constexpr PictureFormat kPictureFormats[] = {
@_formats_rows@};

// The extensions the galleries list, in their mask's order.
inline constexpr const char* kGalleryExtensions[] = {"@_formats_gallery_text@"};

}  // namespace platform::pictures

// The extensions as the command line's help lists them.
#define VELLAMORA_PICTURE_EXTENSION_TEXT "@_formats_text@"
]=])

unset(_formats_lines)
unset(_formats_rows)
unset(_formats_declarations)
