// Compiled with exactly the include roots of one product (BOUNDARY_FILTER, _FAX, _KERNEL or _HOST):
// its own headers and the shared ones are found, another product's internals are not, so that a
// file including them cannot compile.
#if defined(BOUNDARY_FILTER)
#if !__has_include("tiff/tiff_directory.h") || !__has_include("checked_math.h")
#error "the filter does not find its own or the shared headers"
#endif
#if __has_include("fax_bit_reader.h") || __has_include("fault_plan.h") || __has_include("save_source.h")
#error "the filter reaches into another product"
#endif
#elif defined(BOUNDARY_FAX)
#if !__has_include("fax_bit_reader.h") || !__has_include("t4_codes.h")
#error "the fax library does not find its own or the shared headers"
#endif
#if __has_include("tiff/tiff_directory.h") || __has_include("load/page_load.h") || __has_include("fault_plan.h")
#error "the fax library reaches into another product"
#endif
#elif defined(BOUNDARY_KERNEL)
#if !__has_include("fault_plan.h")
#error "the kernel does not find its own headers"
#endif
#if __has_include("tiff/tiff_directory.h") || __has_include("fax_bit_reader.h")
#error "the kernel reaches into another product"
#endif
#elif defined(BOUNDARY_HOST)
#if !__has_include("save_source.h") || !__has_include("stored_page.h")
#error "the host does not find its own headers or what the filter offers it"
#endif
#if __has_include("tiff/tiff_directory.h") || __has_include("fax_bit_reader.h") || __has_include("fault_plan.h")
#error "the host reaches into another product"
#endif
#endif
// No product sees the source tree as a whole.
#if __has_include("filter/tiff/tiff_directory.h") || __has_include("fax/fax_bit_reader.h") || \
    __has_include("kernel/fault_plan.h") || __has_include("common/checked_math.h")
#error "a product has src/ on its include path"
#endif
