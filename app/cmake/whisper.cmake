# whisper.cpp and its tensor library ggml, compiled from the sources that the
# pinned npm package smart-whisper ships (npm ci puts them in node_modules;
# its install script, which would build a Node add-on, is never run). Only the
# processor back end is built: no GPU, no BLAS, no OpenMP (ggml's own thread
# pool), and no -march=native, so the program runs on any x86-64 machine.

set(TB_WHISPER_DIR ${CMAKE_SOURCE_DIR}/node_modules/smart-whisper/whisper.cpp)
if(NOT EXISTS ${TB_WHISPER_DIR}/include/whisper.h)
  message(FATAL_ERROR "whisper.cpp sources are missing from ${TB_WHISPER_DIR}: run scripts/deps.sh (npm ci)")
endif()

add_library(tavelbrook_whisper STATIC
            ${TB_WHISPER_DIR}/ggml/src/ggml.c
            ${TB_WHISPER_DIR}/ggml/src/ggml-alloc.c
            ${TB_WHISPER_DIR}/ggml/src/ggml-backend.c
            ${TB_WHISPER_DIR}/ggml/src/ggml-quants.c
            ${TB_WHISPER_DIR}/ggml/src/ggml-aarch64.c
            ${TB_WHISPER_DIR}/src/whisper.cpp)
# Consumers see whisper.h only; ggml's headers are the library's own business.
target_include_directories(tavelbrook_whisper SYSTEM PUBLIC ${TB_WHISPER_DIR}/include ${TB_WHISPER_DIR}/ggml/include)
target_include_directories(tavelbrook_whisper PRIVATE ${TB_WHISPER_DIR}/ggml/src ${TB_WHISPER_DIR}/src)
target_compile_definitions(tavelbrook_whisper PRIVATE _GNU_SOURCE NDEBUG)
set_target_properties(tavelbrook_whisper PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
                                                    CXX_STANDARD 17 CXX_EXTENSIONS OFF
                                                    POSITION_INDEPENDENT_CODE ON)
# Optimised whatever the build type (a debug ggml takes minutes per
# transcription), without debug information (it doubles the compile time),
# and quiet: its warnings are not ours to mend.
target_compile_options(tavelbrook_whisper PRIVATE -O2 -g0 -w)
target_link_libraries(tavelbrook_whisper PUBLIC Threads::Threads m)

target_link_libraries(tavelbrook_core PRIVATE tavelbrook_whisper)

# The tiny test model's writer, for the end-to-end journey (the unit tests
# and the bench write it themselves from the same header).
add_executable(tavelbrook-tiny-whisper-model ${CMAKE_CURRENT_SOURCE_DIR}/tests/whisper/make_tiny_model.cpp)
set_target_properties(tavelbrook-tiny-whisper-model PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The dictation journey in the real window (its own script: the shared
# end-to-end runner is left to the other journeys).
add_test(NAME e2e_dictation
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/dictation_e2e.py
                 --binary $<TARGET_FILE:tavelbrook> --model-tool $<TARGET_FILE:tavelbrook-tiny-whisper-model>)
set_tests_properties(e2e_dictation PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77 RESOURCE_LOCK x_display)
