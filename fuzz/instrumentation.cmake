# The fuzz configuration (QV_FUZZ=ON): every library of the tree is compiled
# with libFuzzer's coverage instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer; the targets of this folder add libFuzzer's own
# main when they link. Included by the root CMakeLists.txt before the layers.
#
# Undefined behaviour ends the run (no recovery), so that the fuzzer records
# the input that caused it instead of printing a line and going on.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QV_FUZZ needs clang with libFuzzer: configure with CC=clang CXX=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
