# Warnings for the project's own product code; tests get the milder set.
function(pxtif_product_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  # g++ 12 reports false -Wrestrict overlaps inside std::string concatenation at -O3.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(PXTIF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(pxtif_test_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # g++ 12 reports false -Wrestrict overlaps inside std::string concatenation at -O3.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(PXTIF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
