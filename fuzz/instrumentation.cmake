# The fuzz configuration (QV_FUZZ=ON): the tree is compiled with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the layers the fuzz
# targets reach (platform, common, interface_library: QV_FUZZ_COVERAGE_LAYERS)
# with libFuzzer's coverage instrumentation as well, which the engine, the
# console, the tools, the tests and the benchmarks do without; the targets of
# this folder add libFuzzer's own main when they link. Included by the root
# CMakeLists.txt before the layers.
#
# Undefined behaviour ends the run (no recovery), so that the fuzzer records
# the input that caused it instead of printing a line and going on.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QV_FUZZ needs clang with libFuzzer: configure with CC=clang CXX=clang++")
endif()
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
set(QV_FUZZ_COVERAGE_LAYERS "^(platform|common/.*|interface_library)$")
