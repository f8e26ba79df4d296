# cardwright-cli's shared parts (progress, JSON writer, doctor checks), its output against the simulated
# KP7 and its bash completion.
set(CLI_DIR ${CMAKE_SOURCE_DIR}/cardwright/cli)
cw_add_test(cli_parts
  SOURCES cli/terminal_progress_test.cpp cli/json_output_test.cpp cli/doctor_test.cpp cli/option_args_test.cpp
          ${CLI_DIR}/terminal_progress.cpp ${CLI_DIR}/json_output.cpp ${CLI_DIR}/doctor_checks.cpp
          ${CLI_DIR}/option_args.cpp ${CLI_DIR}/cli_util.cpp
  LIBS cwcore)

cw_add_test(cli_completion SOURCES cli/completion_test.cpp LIBS cwcore)
add_dependencies(cli_completion cardwright-cli)

# The JSON documents are read back with Qt's parser, which is independent of the writer.
if(TARGET cwui)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  cw_add_test(cli_output TIMEOUT 180
    SOURCES cli/output_test.cpp station/sim_card.cpp
    LIBS cwcore kp7sim_core cardmaker_core Qt6::Core)
  target_compile_definitions(cli_output PRIVATE CW_PROJECT_VERSION="${PROJECT_VERSION}")
  add_dependencies(cli_output cardwright-cli kp7sim cardmaker cardwright vlplink cardseal)
endif()

# Every reading command against every kind of bad file: each answers, none hangs or crashes.
cw_add_test(cli_bad_input TIMEOUT 120 SOURCES cli/bad_input_test.cpp LIBS cwcore cardmaker_core)
add_dependencies(cli_bad_input cardwright-cli vlplink cardseal)
