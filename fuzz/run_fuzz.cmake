# Runs the fuzz target for a while over a corpus in the build tree, fed
# from the seeds and the example configuration (when it exists yet).
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
if(EXISTS ${EXAMPLE})
  file(COPY ${EXAMPLE} DESTINATION ${WORK}/corpus)
endif()
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -print_final_stats=1
          -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzz_profile failed (${result}); the input that "
                      "failed is in ${WORK}/artifacts")
endif()
