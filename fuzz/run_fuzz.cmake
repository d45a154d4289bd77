# Runs a fuzz target for a while over a corpus in the build tree, fed from
# the seeds and from EXAMPLE when given (and when it exists yet); OPTIONS
# are further libFuzzer options.
get_filename_component(name ${FUZZER} NAME_WE)
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
if(DEFINED EXAMPLE AND EXISTS ${EXAMPLE})
  file(COPY ${EXAMPLE} DESTINATION ${WORK}/corpus)
endif()
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -print_final_stats=1
          ${OPTIONS} -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${name} failed (${result}); the input that "
                      "failed is in ${WORK}/artifacts")
endif()
