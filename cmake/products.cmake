# A product is built once as objects and linked twice: as the shared library that ships (only the
# exports visible) and as a static library through which unit tests reach the internal operations.
# A product compiles with only its own folder (ROOT) and src/common as private include roots, so
# that including another product's internal header does not compile; NAME_internals adds the
# product's root to the static library, for the tests that reach into it. OFFERED names a folder
# of the product that its static library shows to the reference host. PRIVATE_LIBS are linked
# into the product but are no part of its interface (the codec libraries of the filter).
# On Windows the shared library is NAME.dll in capitals, exporting by ordinal only what
# cmake/exports.cmake lists.
include(${CMAKE_CURRENT_LIST_DIR}/exports.cmake)

function(pxtif_add_product name)
  cmake_parse_arguments(P "" "DEFINE;ROOT;OFFERED" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name}_objects OBJECT ${P_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${P_ROOT})
  target_compile_definitions(${name}_objects PRIVATE ${P_DEFINE})
  target_link_libraries(${name}_objects PUBLIC ${P_LIBS} PRIVATE pxcommon ${P_PRIVATE_LIBS})
  pxtif_product_warnings(${name}_objects)

  set(definition_file "")
  if(WIN32)
    string(TOUPPER ${name} library_name)
    pxtif_module_definition(${name} ${library_name} definition_file)
  endif()
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects> ${definition_file})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${P_LIBS} PRIVATE pxcommon ${P_PRIVATE_LIBS})
  if(WIN32)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${library_name} PREFIX "" IMPORT_PREFIX "lib"
                                             RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  elseif(PXTIF_NO_UNDEFINED)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()

  add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_static PUBLIC ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${name}_static PUBLIC ${P_LIBS} PRIVATE pxcommon ${P_PRIVATE_LIBS})
  if(P_OFFERED)
    target_include_directories(${name}_static INTERFACE ${P_OFFERED})
  endif()

  add_library(${name}_internals INTERFACE)
  target_include_directories(${name}_internals INTERFACE ${P_ROOT})
  # Internal headers may name the private libraries' types, so the tests that include them see those too.
  target_link_libraries(${name}_internals INTERFACE ${name}_static pxcommon ${P_PRIVATE_LIBS})
endfunction()
