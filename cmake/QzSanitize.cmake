# Instrumented builds, each in a build folder of its own and compiled with
# clang (tools/test-sanitizers, tools/fuzz):
#   QZ_SANITIZE  sanitizers everything is built with: "address,undefined" or "thread";
#   QZ_FUZZ      also instruments for libFuzzer; tests/fuzz then builds fuzz
#                programs instead of replaying their corpora.
set(QZ_SANITIZE "" CACHE STRING "sanitizers to build with (clang's -fsanitize list), empty for none")
option(QZ_FUZZ "build the fuzz targets for libFuzzer (clang)" OFF)

if(QZ_SANITIZE)
  # Any report fails the program, so a test with a finding fails.
  add_compile_options(-fsanitize=${QZ_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QZ_SANITIZE})
endif()
if(QZ_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link
                      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/tests/fuzz/coverage_ignore.txt)
endif()
